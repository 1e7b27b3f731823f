#include <gtest/gtest.h>

#include "core/LocalizedText.h"

using namespace kavora;

TEST(WidgetTexts, EveryKeyTheWindowsUseHasAnEnglishText) {
    const char* keys[] = {"ConfirmButton",
                          "CancelButton",
                          "CancelButton_Invitate",
                          "ModifyDeviceName_TipTittle",
                          "ModifyDeviceName_TipContent",
                          "InputEmptyTipContext",
                          "GetPermission_Title_CaptureScreen",
                          "GetPermission_Title_RemoteControl",
                          "GetPermission_Text",
                          "GetPermission_Text_X11",
                          "GetPermission_Text_Wayland",
                          "GetPermission_Text_RemoteControlConsent",
                          "GetPermission_OpenButtonTitle",
                          "GetPermission_Button_Setting",
                          "GetPermission_Title_LocationInfo",
                          "RemoteControlConsent_Title",
                          "RemoteControlConsent_Text",
                          "RemoteControlConsent_Allow",
                          "RemoteControlConsent_Deny"};
    for (const char* key : keys)
        EXPECT_TRUE(hasLocalizedString(key)) << key;
}
