// The host simulator's own tests: that it plays the hosts it stands for, so
// that the module's tests against it mean what they say.
#include <gtest/gtest.h>

#include "tests/support/PluginRun.h"
#include "tools/hostsim/HostSimulator.h"

namespace {

using hostsim::Document;
using hostsim::GrantKind;
using hostsim::HostOptions;
using hostsim::HostSimulator;

}  // namespace

// The older-style personality plays the hosts' quirks that the transfer
// works around: a request for plane 1 gets plane 0, input data only for an
// inRect request, column bytes left 0.
TEST(OlderStyleHostPersonality, ServesFromPlaneZeroAndOnlyWhatWasAskedFor) {
    Document doc = testrun::patternDocument(8, 4);
    HostSimulator host(doc, hostsim::olderStyleHost());
    FilterRecord& r = host.record();
    EXPECT_EQ(r.sSPBasic, nullptr);
    EXPECT_EQ(r.bigDocumentData, nullptr);
    EXPECT_EQ(r.inTileWidth, 8);
    EXPECT_EQ(r.inTileHeight, 4);
    r.inRect = Rect16{0, 0, 2, 8};
    r.inLoPlane = r.inHiPlane = 1;
    ASSERT_EQ(host.advanceState(), 0);
    const uint8_t* inData = static_cast<const uint8_t*>(r.inData);
    ASSERT_NE(inData, nullptr);
    EXPECT_EQ(inData[3], doc.at(0, 3, 0));
    EXPECT_EQ(r.inColumnBytes, 0);
    // Copied out first: on x64 the packed record does not align outData.
    const void* outData = r.outData;
    EXPECT_EQ(outData, nullptr);
    r.inRect = Rect16{0, 0, 0, 0};
    r.outRect = Rect16{0, 0, 1, 8};
    r.outLoPlane = 0;
    r.outHiPlane = 2;
    ASSERT_EQ(host.advanceState(), 0);
    inData = static_cast<const uint8_t*>(r.inData);
    EXPECT_EQ(inData, nullptr);
    EXPECT_EQ(r.outRowBytes, 24);
}

// Each kind of grant leaves its rectangle in the record and serves its data,
// the rectangle asked for recorded beside it. Rectangles are (top, left,
// bottom, right).
TEST(HostSimulatorGrants, EachKindGrantsItsRectangle) {
    const struct {
        GrantKind kind;
        VRect asked, granted;
    } cases[] = {
        {GrantKind::asked, {4, 6, 10, 12}, {4, 6, 10, 12}},
        {GrantKind::larger, {4, 6, 10, 12}, {2, 4, 12, 14}},
        {GrantKind::larger, {0, 1, 16, 20}, {0, 0, 16, 20}},  // cut to the document
        {GrantKind::shifted, {4, 6, 10, 12}, {3, 5, 9, 11}},
        {GrantKind::shifted, {0, 6, 10, 12}, {1, 7, 11, 13}},
        {GrantKind::shorter, {4, 6, 10, 12}, {4, 6, 9, 12}},
        {GrantKind::empty, {4, 6, 10, 12}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        Document doc = testrun::patternDocument(20, 16);
        HostOptions options;
        options.bigDocument = false;
        options.grant = c.kind;
        HostSimulator host(doc, options);
        FilterRecord& r = host.record();
        r.outRect = Rect16{int16(c.asked.top), int16(c.asked.left), int16(c.asked.bottom),
                           int16(c.asked.right)};
        r.outLoPlane = r.outHiPlane = 1;
        ASSERT_EQ(host.advanceState(), 0);
        const VRect left{r.outRect.top, r.outRect.left, r.outRect.bottom, r.outRect.right};
        EXPECT_EQ(left, c.granted) << int(c.kind);
        const void* outData = r.outData;
        if (c.kind == GrantKind::empty) {
            EXPECT_EQ(outData, nullptr);
            EXPECT_TRUE(host.requests.empty());
            continue;
        }
        ASSERT_EQ(host.requests.size(), 1u);
        EXPECT_EQ(host.requests[0].asked, c.asked);
        EXPECT_EQ(host.requests[0].rect, c.granted);
        const int32 rowBytes = r.outRowBytes;
        EXPECT_EQ(static_cast<const uint8_t*>(outData)[rowBytes + 1],
                  doc.at(1, c.granted.left + 1, c.granted.top + 1))
            << int(c.kind);
    }
}

// The odd grants begin at the Nth advanceState.
TEST(HostSimulatorGrants, OddGrantsFromTheNthRequestOn) {
    Document doc = testrun::patternDocument(20, 16);
    HostOptions options;
    options.bigDocument = false;
    options.grant = GrantKind::shorter;
    options.grantFrom = 2;
    HostSimulator host(doc, options);
    FilterRecord& r = host.record();
    for (int call = 1; call <= 3; ++call) {
        r.outRect = Rect16{0, 0, 8, 8};
        r.outLoPlane = r.outHiPlane = 0;
        ASSERT_EQ(host.advanceState(), 0);
        EXPECT_EQ(r.outRect.bottom, call >= 2 ? 7 : 8) << call;
    }
}
