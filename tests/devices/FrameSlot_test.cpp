/*
 * Checks how the latest picture and a running count pass from a feeding thread to readers, and how
 * capture devices are named and compared. The slot tests write with set and clear, then read
 * picture and count one by one or in one snapshot. Clearing drops the picture but not the count.
 * The last test uses no slot: it turns kinds and names into text and back.
 */
#include <gtest/gtest.h>

#include "devices/CaptureDeviceInfo.h"
#include "devices/FrameSlot.h"

#include <QSet>

#include <limits>
#include <thread>

using namespace tvx;

namespace {
QImage picture(QRgb colour)
{
    QImage image(8, 4, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}
} // namespace

TEST(FrameSlot, EmptyUntilFirstPicture)
{
    FrameSlot slot;
    EXPECT_TRUE(slot.buffer().isNull());
    EXPECT_EQ(slot.frames(), 0u);
    slot.set(picture(0xff112233));
    EXPECT_EQ(slot.buffer().pixel(0, 0), 0xff112233);
    EXPECT_EQ(slot.frames(), 1u);
}

TEST(FrameSlot, StopEmptiesButKeepsCount)
{
    FrameSlot slot;
    for (int i = 0; i < 5; ++i)
        slot.set(picture(0xff000000 + i));
    slot.clear();
    const auto snap = slot.snapshot();
    EXPECT_TRUE(snap.buffer.isNull());
    EXPECT_EQ(snap.frames, 5u);
}

TEST(FrameSlot, ReaderKeepsItsPicture)
{
    FrameSlot slot;
    slot.set(picture(0xffff0000));
    const QImage taken = slot.buffer();
    std::thread feed([&] {
        for (int i = 0; i < 200; ++i)
            slot.set(picture(0xff00ff00));
        slot.clear();
    });
    feed.join();
    // Column 7, row 3 is the last pixel of the 8 by 4 picture. Red there means that neither the
    // 200 green pictures nor the clear reached the image already taken.
    EXPECT_EQ(taken.pixel(7, 3), 0xffff0000);
    EXPECT_EQ(slot.frames(), 201u);
}

TEST(FrameSlot, CounterWraps)
{
    // Starting from the largest 64-bit value, one more picture brings the unsigned count round to
    // 0.
    FrameSlot slot(std::numeric_limits<std::uint64_t>::max());
    slot.set(picture(0xff000000));
    EXPECT_EQ(slot.frames(), 0u);
}

TEST(CaptureDeviceInfo, KindsAndKeys)
{
    EXPECT_EQ(CaptureDeviceInfo::kindFromRaw("decklink"), CaptureDeviceInfo::Kind::decklink);
    EXPECT_EQ(CaptureDeviceInfo::kindFromRaw("ndi"), CaptureDeviceInfo::Kind::ndi);
    for (const char *bad : {"Video", "NDI", "", "camera", " audio"})
        EXPECT_FALSE(CaptureDeviceInfo::kindFromRaw(bad)) << bad;
    for (auto k : {CaptureDeviceInfo::Kind::video, CaptureDeviceInfo::Kind::audio,
                   CaptureDeviceInfo::Kind::decklink, CaptureDeviceInfo::Kind::ndi})
        EXPECT_EQ(CaptureDeviceInfo::kindFromRaw(CaptureDeviceInfo::rawName(k)), k);

    const QString name = QStringLiteral(" Estúdio (Câmera 2) ");
    // The blanks at both ends of the name must stay in the key.
    EXPECT_EQ(sourcekey::deckLink(name), QStringLiteral("decklink: Estúdio (Câmera 2) "));
    EXPECT_EQ(sourcekey::ndi(name), QStringLiteral("ndi: Estúdio (Câmera 2) "));

    const CaptureDeviceInfo a{"x", "Mic", CaptureDeviceInfo::Kind::audio};
    CaptureDeviceInfo b = a;
    b.kind = CaptureDeviceInfo::Kind::video;
    EXPECT_NE(a, b);
    // a and b differ only in kind, so equality must include it; the repeated a is dropped, leaving
    // 2.
    QSet<CaptureDeviceInfo> set{a, b, a};
    EXPECT_EQ(set.size(), 2);
}
