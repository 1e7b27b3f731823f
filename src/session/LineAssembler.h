#pragma once
// Cuts a byte stream into lines ended by a line feed, whatever the reads' boundaries: a line cut
// between two reads comes out once, whole, and one read may carry several lines. A line that
// grows past the cap without its line feed is dropped up to its line feed, so a peer that never
// ends a line cannot fill the memory. Not thread-safe: one reader at a time.
#include <QByteArray>
#include <QList>

namespace kavora {

class LineAssembler {
public:
    static constexpr qsizetype kDefaultMaxLine = 1 << 20;  // 1 MiB

    explicit LineAssembler(qsizetype maxLine = kDefaultMaxLine) : maxLine_(maxLine) {}

    // The lines that this data completes, in order, without their line feeds.
    QList<QByteArray> append(const QByteArray& data);
    // Forgets a partial line (a new connection starts afresh).
    void reset();
    qsizetype pendingSize() const { return pending_.size(); }
    // How many over-long lines were dropped so far.
    int droppedLines() const { return dropped_; }

private:
    qsizetype maxLine_;
    QByteArray pending_;
    bool discarding_ = false;
    int dropped_ = 0;
};

}  // namespace kavora
