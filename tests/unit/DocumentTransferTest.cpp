/*
 * Runs the read and write passes between a simulated host's document and documentBuffer, then
 * compares the requests the host recorded, the result code and the pixels moved. A test sets its
 * HostOptions first, since makeHost builds the simulator from them, points the module's globals at
 * it and allocates the buffer. Only then can readDocument or writeDocument run. The passes return
 * nothing: errors arrive in the fixture's result through hostResult. The buffer has to be released
 * while its host is still alive and the globals still point to it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/Coordinates.h"
#include "host/HostState.h"
#include "run/DocumentBuffer.h"
#include "run/DocumentTransfer.h"
#include "run/TileWalk.h"
#include "tests/support/PluginRun.h"
#include "tests/support/SavedHostState.h"

namespace {

using hostsim::Document;
using hostsim::HostOptions;
using hostsim::HostSimulator;

// Runs one pass against the simulator with documentBuffer at the document's
// size, as Start does.
struct TransferTest : ::testing::Test {
    // hostResult points here during a test, so an error code set by a pass can be read after it
    // returns.
    int16 result = 0;
    std::unique_ptr<HostSimulator> simulator;
    // Copies the globals when the fixture is constructed, before begin overwrites them. That makes
    // it the state from before the test, however many hosts the test goes through.
    testrun::SavedHostState saved;

    // A simulator that outlives the test's buffer.
    HostSimulator& makeHost(Document& doc, const HostOptions& options) {
        // The last host's block goes back to it before it goes.
        documentBuffer.release();
        // Ends the old host before the next is built. The assignment below would otherwise
        // construct the new simulator while the old one still existed.
        simulator.reset();
        simulator = std::make_unique<HostSimulator>(doc, options);
        begin(*simulator, doc);
        return *simulator;
    }
    // Points the module at the host before allocating, because the buffer's block comes from the
    // host that the globals name. It also clears result, so a code left by an earlier host in the
    // same test cannot be taken for this one's.
    void begin(HostSimulator& host, const Document& doc) {
        result = 0;
        hostResult = &result;
        currentFilterRecord = &host.record();
        basicSuite = host.record().sSPBasic;
        // A host without the big document record leaves this null, and the module then works with
        // the 16-bit rectangles. Where the record exists, this flag is what selects its 32-bit
        // fields.
        if (host.record().bigDocumentData != nullptr) {
            host.record().bigDocumentData->PluginUsing32BitCoordinates = 1;
        }
        // allocate takes no arguments, so the size must be in the fields before it is called, and
        // after init. Tests count on the new pixels being zero: whatever a read pass leaves out
        // must still read as 0.
        documentBuffer.init();
        documentBuffer.width = uint32_t(doc.width);
        documentBuffer.height = uint32_t(doc.height);
        documentBuffer.allocate();
    }
    // The order matters: the block goes back through the host globals, so they are restored only
    // after the release. The simulator itself is destroyed later, with the fixture.
    void TearDown() override {
        documentBuffer.release();
        saved.restore();
    }
    static std::vector<VRect> rects(const HostSimulator& host) {
        std::vector<VRect> out;
        for (const auto& r : host.requests)
            out.push_back(r.rect);
        return out;
    }
    // b counts bytes from the pixel's lowest address. In a little-endian 0x00RRGGBB pixel, plane p
    // is therefore byte 2 - p: red 2, green 1, blue 0. The position is not checked, so x and y
    // must lie inside the buffer.
    uint8_t pixelByte(int32_t x, int32_t y, int b) {
        return reinterpret_cast<uint8_t*>(documentBuffer.pixels + y * documentBuffer.width + x)[b];
    }
};

// A 100 x 70 document in 64 x 64 tiles has two tile rows of two tiles. Three planes make 3 * 4 =
// 12 requests and 3 * 2 = 6 progress steps, and both kinds of coordinates must give the same
// sequence.
TEST_F(TransferTest, RequestsTilesPlaneByPlaneWithProgressPerTileRow) {
    for (bool big : {true, false}) {
        Document doc = testrun::patternDocument(100, 70);
        HostOptions options;
        options.bigDocument = big;
        HostSimulator& host = makeHost(doc, options);
        readDocument();
        EXPECT_EQ(result, 0);
        const std::vector<VRect> tiles = {
            {0, 0, 64, 64}, {0, 64, 64, 100}, {64, 0, 70, 64}, {64, 64, 70, 100}};
        ASSERT_EQ(host.requests.size(), 12u);
        for (size_t i = 0; i < 12; ++i) {
            // The plane is the outer loop: request 5 is tile 5 % 4 = 1 of plane 5 / 4 = 1.
            EXPECT_EQ(host.requests[i].rect, tiles[i % 4]) << i;
            EXPECT_EQ(host.requests[i].plane, int16(i / 4)) << i;
        }
        ASSERT_EQ(host.progressCalls.size(), 6u);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(host.progressCalls[i].done, i + 1);
            EXPECT_EQ(host.progressCalls[i].total, 6);
        }
        // The abort test comes once per tile row, not once per tile, so a cancel takes effect at
        // the end of a row.
        EXPECT_EQ(host.abortTests, 6);
        // A pass that ends normally leaves an empty request behind, so the host has no tile still
        // asked for.
        EXPECT_EQ(getOutRect(), (VRect{0, 0, 0, 0}));
        // Red, green and blue land in bytes 2, 1 and 0; byte 3 stays 0.
        for (int32_t y = 0; y < 70; y += 23) {
            // The steps of 23 and 9 reach the last row, 69, and the last column, 99, and land on
            // both sides of the tile borders at 64.
            for (int32_t x = 0; x < 100; x += 9) {
                EXPECT_EQ(pixelByte(x, y, 2), doc.at(0, x, y));
                EXPECT_EQ(pixelByte(x, y, 1), doc.at(1, x, y));
                EXPECT_EQ(pixelByte(x, y, 0), doc.at(2, x, y));
                EXPECT_EQ(pixelByte(x, y, 3), 0);
            }
        }
    }
}

// Tiles are counted from the rectangle's own corner, not from multiples of 64 in the document.
// Columns 20 to 120 split at 20 + 64 = 84 and rows 10 to 80 at 10 + 64 = 74.
TEST_F(TransferTest, GridStartsAtTheFilterRectangle) {
    Document doc = testrun::patternDocument(130, 90);
    HostOptions options;
    options.useFilterRect = true;
    options.filterRect = VRect{10, 20, 80, 120};
    HostSimulator& host = makeHost(doc, options);
    readDocument();
    const std::vector<VRect> expected = {
        {10, 20, 74, 84}, {10, 84, 74, 120}, {74, 20, 80, 84}, {74, 84, 80, 120}};
    const std::vector<VRect> got = rects(host);
    ASSERT_EQ(got.size(), 12u);
    EXPECT_EQ(std::vector<VRect>(got.begin(), got.begin() + 4), expected);
    // Outside the filter rectangle the buffer stays zero.
    EXPECT_EQ(pixelByte(19, 10, 2), 0);
    EXPECT_EQ(pixelByte(20, 9, 2), 0);
    EXPECT_EQ(pixelByte(20, 10, 2), doc.at(0, 20, 10));
}

TEST_F(TransferTest, EmptyRectanglesAndNoPlanes) {
    struct Case {
        VRect filter;
        int16 planes;
        int advances, progress;
    };
    // The second filter has 100 rows but no columns: two tile rows in each of three planes give 6
    // progress calls without one request. With no rows or no planes, the loop that reports
    // progress is not entered at all.
    const Case cases[] = {
        {{5, 0, 5, 50}, 3, 0, 0},    // no rows
        {{0, 7, 100, 7}, 3, 0, 6},   // no columns: rows still report progress
        {{0, 0, 100, 50}, 0, 0, 0},  // no planes
    };
    for (const Case& c : cases) {
        Document doc = testrun::patternDocument(50, 100);
        HostOptions options;
        options.useFilterRect = true;
        options.filterRect = c.filter;
        options.planes = c.planes;
        HostSimulator& host = makeHost(doc, options);
        // Starts as a non-empty rectangle, so the check at the end proves that even a pass with
        // nothing to transfer empties it.
        host.bigDocument().outRect32 = VRect{1, 1, 2, 2};
        // 99 is a marker: a pass without an error must leave the result alone, not set it to 0.
        result = 99;
        readDocument();
        EXPECT_EQ(result, 99);
        EXPECT_EQ(host.advanceCalls, c.advances);
        EXPECT_EQ(int(host.progressCalls.size()), c.progress);
        EXPECT_EQ(host.abortTests, c.progress);
        EXPECT_EQ(getOutRect(), (VRect{0, 0, 0, 0}));
    }
}

// A 10 x 10 document fits in one tile, so the number of advance calls equals the number of planes.
// Filter cases from 3 up take outLayerPlanes, here 3, and those below take planes, here 4.
TEST_F(TransferTest, LayerCasesTransferOutLayerPlanes) {
    for (int16 filterCase : {int16(0), int16(2), int16(3), int16(7)}) {
        Document doc = testrun::patternDocument(10, 10, 4);
        HostOptions options;
        options.filterCase = filterCase;
        options.planes = 4;
        options.outLayerPlanes = 3;
        HostSimulator& host = makeHost(doc, options);
        readDocument();
        EXPECT_EQ(host.advanceCalls, filterCase >= 3 ? 3 : 4) << filterCase;
    }
}

// The first abort test follows the first tile row, so both of its tiles have been requested and
// its progress step reported. A cancel still ends with an empty request, unlike a failed advance
// call.
TEST_F(TransferTest, CancelAfterFirstTileRow) {
    Document doc = testrun::patternDocument(100, 70);
    HostOptions options;
    options.cancelAtAbortTest = 1;
    HostSimulator& host = makeHost(doc, options);
    readDocument();
    EXPECT_EQ(result, userCanceledErr);
    EXPECT_EQ(host.advanceCalls, 2);
    ASSERT_EQ(host.progressCalls.size(), 1u);
    EXPECT_EQ(host.progressCalls[0].done, 1);
    EXPECT_EQ(host.progressCalls[0].total, 6);
    EXPECT_EQ(getOutRect(), (VRect{0, 0, 0, 0}));
}

// The host's own code comes back unchanged. The pass stops without a progress call or a final
// empty request, so outRect still holds the tile that failed.
TEST_F(TransferTest, AdvanceStateFailureStopsAtOnce) {
    Document doc = testrun::patternDocument(100, 70);
    HostOptions options;
    options.failAdvanceAt = 1;
    options.failAdvanceCode = -9999;
    HostSimulator& host = makeHost(doc, options);
    readDocument();
    EXPECT_EQ(result, -9999);
    EXPECT_EQ(host.progressCalls.size(), 0u);
    EXPECT_EQ(getOutRect(), (VRect{0, 0, 64, 64}));
}

// Zero and negative tile sizes are refused before the first request is set, which is why outRect
// keeps the values put there beforehand.
TEST_F(TransferTest, BadTileSizesAreBadParameters) {
    for (auto tile : {std::pair<int16, int16>{0, 64}, {64, 0}, {-64, 64}, {64, -1}}) {
        Document doc = testrun::patternDocument(10, 10);
        HostOptions options;
        options.tileWidth = tile.first;
        options.tileHeight = tile.second;
        HostSimulator& host = makeHost(doc, options);
        host.bigDocument().outRect32 = VRect{1, 2, 3, 4};
        readDocument();
        EXPECT_EQ(result, filterBadParameters);
        EXPECT_EQ(host.advanceCalls, 0);
        EXPECT_EQ(getOutRect(), (VRect{1, 2, 3, 4}));
    }
}

// Both kinds of host: one plane per request with the basic suite, three
// interleaved without it (read through inRect, written through outRect).
HostOptions hostOfKind(bool suite) {
    // The 16 x 16 tiles are smaller than the documents used below, so each pass has several
    // requests and a grant can spill into neighbouring tiles.
    HostOptions options = suite ? HostOptions{} : hostsim::olderStyleHost();
    options.tileKind = hostsim::TileKind::given;
    options.tileWidth = 16;
    options.tileHeight = 16;
    return options;
}

// A grant larger than the request: only the request is read, and only the
// request is written, so that nothing of documentBuffer reaches the document
// outside the selection. Grants that reach past the document's edge too.
TEST_F(TransferTest, OnlyTheRequestIsCopiedFromALargerGrant) {
    const VRect wholeDocument{0, 0, 40, 50};
    for (bool suite : {true, false}) {
        for (bool pastTheEdge : {false, true}) {
            const VRect selection = pastTheEdge ? wholeDocument : VRect{5, 6, 30, 40};
            const Document original = testrun::patternDocument(50, 40);
            Document doc = original;
            HostOptions options = hostOfKind(suite);
            options.useFilterRect = true;
            options.filterRect = selection;
            if (pastTheEdge) {
                // Grows each grant by 3 on every side, past the document's edge for the outer
                // tiles. Empty rectangles are passed through, because the empty request that ends
                // a pass would otherwise become a 6 x 6 grant.
                options.alterOutRect = [](const VRect& r, int) {
                    return r.bottom > r.top
                               ? VRect{r.top - 3, r.left - 3, r.bottom + 3, r.right + 3}
                               : r;
                };
            } else {
                options.grant = hostsim::GrantKind::larger;
            }
            HostSimulator& host = makeHost(doc, options);
            readDocument();
            ASSERT_EQ(result, 0) << suite << pastTheEdge;
            ASSERT_FALSE(host.requests.empty());
            // Makes sure the host really granted something other than what was asked; without that
            // the test would pass and prove nothing.
            EXPECT_NE(host.requests[0].rect, host.requests[0].asked);
            for (int32_t y = 0; y < 40; ++y) {
                for (int32_t x = 0; x < 50; ++x) {
                    const bool inside = testrun::contains(selection, x, y);
                    ASSERT_EQ(pixelByte(x, y, 2), inside ? doc.at(0, x, y) : 0) << x << "," << y;
                }
            }
            // Every pixel of the buffer differs from the document's.
            for (uint32_t i = 0; i < documentBuffer.pixelCount; ++i) {
                // Inverts the three colour bytes and leaves byte 3 alone, so 0x12 becomes 0xED,
                // the uint8_t(~was) expected below. Outside the selection the zeros become 0xFF,
                // which would show up in the document if the write pass copied more than its
                // request.
                documentBuffer.pixels[i] ^= 0x00FFFFFF;
            }
            writeDocument();
            host.call(PluginMain, filterSelectorContinue);  // takes the last tile back
            EXPECT_EQ(result, 0) << suite;
            for (int p = 0; p < 3; ++p) {
                for (int32_t y = 0; y < 40; ++y) {
                    for (int32_t x = 0; x < 50; ++x) {
                        // Taken from the untouched copy, since doc is the one the write pass has
                        // changed.
                        const uint8_t was = original.planes[size_t(p)][size_t(y) * 50 + size_t(x)];
                        const bool inside = testrun::contains(selection, x, y);
                        ASSERT_EQ(doc.at(p, x, y), inside ? uint8_t(~was) : was)
                            << suite << " plane " << p << " at " << x << "," << y;
                    }
                }
            }
            EXPECT_EQ(host.paddingFaults, 0);
        }
    }
}

// A grant that leaves out part of the request, shifted, short or empty with
// noErr, at the second request: -30100, and nothing of that tile or after
// it is copied. In the write pass the first tile is already in the document.
TEST_F(TransferTest, GrantsThatDoNotCoverTheRequestAreBadParameters) {
    const hostsim::GrantKind kinds[] = {hostsim::GrantKind::shifted, hostsim::GrantKind::shorter,
                                        hostsim::GrantKind::empty};
    const VRect firstTile{0, 0, 16, 16};
    for (bool suite : {true, false}) {
        for (hostsim::GrantKind kind : kinds) {
            for (bool read : {true, false}) {
                const std::string label = std::string(suite ? "suite" : "older") +
                                          (read ? " read, kind " : " write, kind ") +
                                          std::to_string(int(kind));
                const Document original = testrun::patternDocument(50, 40);
                Document doc = original;
                HostOptions options = hostOfKind(suite);
                options.grant = kind;
                // The first grant is good and the second is not, so the test can tell a tile
                // already copied from one refused.
                options.grantFrom = 2;
                HostSimulator& host = makeHost(doc, options);
                for (uint32_t i = 0; i < documentBuffer.pixelCount; ++i) {
                    // Picks a start value that shows what was copied: in a read, pixels not
                    // reached stay 0; in a write, document bytes that were reached become 0xFF.
                    documentBuffer.pixels[i] = read ? 0u : 0x00FFFFFFu;
                }
                if (read) {
                    readDocument();
                } else {
                    writeDocument();
                }
                EXPECT_EQ(result, filterBadParameters) << label;
                // The refused grant is the second call, and no further tile is requested after it.
                EXPECT_EQ(host.advanceCalls, 2) << label;
                // The first tile: one plane with the suite, three without.
                const int planes = suite ? 1 : 3;
                for (int p = 0; p < 3; ++p) {
                    for (int32_t y = 0; y < 40; ++y) {
                        for (int32_t x = 0; x < 50; ++x) {
                            // With the suite the first request carries plane 0 alone, so planes 1
                            // and 2 must be unchanged even inside the first tile.
                            const bool copied = p < planes && testrun::contains(firstTile, x, y);
                            const uint8_t was =
                                original.planes[size_t(p)][size_t(y) * 50 + size_t(x)];
                            if (read) {
                                ASSERT_EQ(pixelByte(x, y, 2 - p), copied ? was : 0)
                                    << label << " plane " << p << " at " << x << "," << y;
                            } else {
                                ASSERT_EQ(doc.at(p, x, y), copied ? 0xFF : was)
                                    << label << " plane " << p << " at " << x << "," << y;
                            }
                        }
                    }
                }
                EXPECT_EQ(host.paddingFaults, 0) << label;
            }
        }
    }
}

// A tile whose rows, as the host describes them, would reach past the
// address space (a 32-bit module: the farthest byte lies beyond 2^31) is
// refused before anything of it is read; in a 64-bit module no int32 row
// length and row count can reach that far.
TEST_F(TransferTest, ATileReachingPastTheAddressSpaceIsBadParameters) {
    if (sizeof(void*) > 4) {
        GTEST_SKIP() << "no tile of int32 sizes reaches past a 64-bit address space";
    }
    Document doc = testrun::patternDocument(3, 4);
    // walkTiles is called directly below, but it still needs the host for hostResult and a zeroed
    // documentBuffer of 3 x 4 pixels.
    makeHost(doc, HostOptions{});
    static uint8_t bytes[64];
    // Stands in for the host: the request does nothing, and the tile handed back covers the whole
    // 4 x 3 request, so it cannot be refused for its coverage. With rows 0x7FFFFFF0 bytes apart,
    // the fourth starts 3 * 2147483632 = 6442450896 bytes in, beyond even 2^32, while only 64
    // bytes exist.
    const TileExchange exchange{[](const VRect&, int16, int16) {},
                                [](int16) {
                                    return HostTile{bytes, VRect{0, 0, 4, 3}, 0x7FFFFFF0, 1, 0, 0};
                                },
                                0, 0, true};
    TransferProgress progress{0, 1};
    EXPECT_EQ(walkTiles(TileGrid{VRect{0, 0, 4, 3}, 4, 3}, exchange, progress), WalkEnd::failed);
    EXPECT_EQ(result, filterBadParameters);
    for (size_t i = 0; i < documentBuffer.pixelCount; ++i) {
        EXPECT_EQ(documentBuffer.pixels[i], 0u);
    }
}

TEST_F(TransferTest, ReadThenWriteIsByteForByteWithAnyTileAndStride) {
    // Covers single pixels, tiles that leave a remainder (97 = 13 * 7 + 6), very uneven sides, and
    // one tile larger than the document. The row padding makes the stride differ from the tile's
    // width.
    const std::pair<int16, int16> tiles[] = {{64, 64}, {1, 1}, {7, 13}, {256, 3}, {1000, 1000}};
    for (auto tile : tiles) {
        for (bool big : {true, false}) {
            const Document original = testrun::patternDocument(97, 61);
            Document doc = original;
            HostOptions options;
            options.tileWidth = tile.first;
            options.tileHeight = tile.second;
            options.rowPadding = 5;
            options.bigDocument = big;
            HostSimulator& host = makeHost(doc, options);
            readDocument();
            // Make the write pass visible: the document is cleared in between.
            for (auto& plane : doc.planes)
                plane.assign(plane.size(), 0);
            writeDocument();
            EXPECT_EQ(result, 0);
            // The document was cleared after the read, so equality means that the write pass
            // restored every byte from documentBuffer.
            EXPECT_TRUE(doc == original) << tile.first << "x" << tile.second;
            EXPECT_EQ(host.paddingFaults, 0);
        }
    }
}

// With the 32-bit fields in use, the 16-bit ones are neither read nor written.
TEST_F(TransferTest, CoordinatesComeFromTheFieldsInUse) {
    Document doc = testrun::patternDocument(40, 30);
    HostSimulator& host = makeHost(doc, HostOptions{});
    host.record().filterRect = Rect16{1, 1, 2, 2};  // would give one request per plane
    host.record().outRect = Rect16{9, 9, 9, 9};
    readDocument();
    // One request per plane for the whole 40 x 30 document: the small 16-bit filter rectangle was
    // ignored.
    EXPECT_EQ(host.advanceCalls, 3);
    EXPECT_EQ(host.requests[0].rect, (VRect{0, 0, 30, 40}));
    // The pass set and emptied its request in the 32-bit field, so the 9 written here beforehand
    // survives.
    EXPECT_EQ(host.record().outRect.top, 9);
    // h is the horizontal extent, the width of 40, not the height of 30.
    EXPECT_EQ(getDocumentSize().h, 40);
    // The flag is looked at on each access, so clearing it switches the getters and setters to the
    // 16-bit fields at once, with no new setup.
    host.bigDocument().PluginUsing32BitCoordinates = 0;
    EXPECT_EQ(getFilterRect(), (VRect{1, 1, 2, 2}));
    // 70000 does not fit in 16 bits and becomes 70000 - 65536 = 4464, while -1 fits and keeps its
    // value.
    setOutRect(VRect{-1, 70000, 3, 4});  // cut to the low 16 bits
    EXPECT_EQ(host.record().outRect.top, -1);
    EXPECT_EQ(host.record().outRect.left, int16(70000 & 0xFFFF));
}

}  // namespace
