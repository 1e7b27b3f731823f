#pragma once
// The application as it starts for a user, offscreen, against fake receivers on loopback
// addresses (the rig's ApplicationRig), with a fake inbound stream service.
#include <gtest/gtest.h>

#include <QTest>

#include "Fakes.h"
#include "core/KavoraGlobal.h"
#include "discovery/EnterPinWindowController.h"
#include "discovery/ShowDeviceViewController.h"
#include "rig/ApplicationRig.h"
#include "session/ConnectSucceedViewController.h"
#include "support/LogCapture.h"
#include "support/TestUtil.h"
#include "widgets/FlatButton.h"

namespace kavora::test {

struct Application : ::testing::Test, ApplicationRig {
    void launch() {
        ApplicationRig::launch(
            [this](StartupServices& services) { services.receiverService = raop.seams(); });
    }
    void TearDown() override { EXPECT_TRUE(end()); }

    Journal journal;
    FakeRaopService raop{journal};
    LogCapture logs;
};

}  // namespace kavora::test
