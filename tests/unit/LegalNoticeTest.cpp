/*
 * Checks the legal notice as a plain constant, with no dialog open: its length, line ends,
 * character set, a few expected phrases and its all-capitals tail.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "dialog/LegalNotice.h"

namespace {

TEST(LegalNoticeTest, HasTheFormTheEditControlShows) {
    const std::string text(legalNotice, legalNoticeLength);
    EXPECT_EQ(text.size(), 1962u);
    // strlen stops at the first NUL, so equality means that the length leaves out the terminator
    // and no NUL sits inside the text.
    EXPECT_EQ(std::strlen(legalNotice), legalNoticeLength);
    // Eleven CR LF pairs and no other line end.
    size_t pairs = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            ASSERT_LT(i + 1, text.size());
            EXPECT_EQ(text[i + 1], '\n') << i;
            ++pairs;
        } else if (text[i] == '\n') {
            EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << i;
        }
        // The cast matters where char is signed: isprint is undefined for negative values other
        // than EOF. A tab fails here too.
        EXPECT_TRUE(std::isprint(static_cast<unsigned char>(text[i])) || text[i] == '\r' ||
                    text[i] == '\n')
            << i;
    }
    EXPECT_EQ(pairs, 11u);
    EXPECT_NE(text.find("means"), std::string::npos);
    EXPECT_NE(text.find("permission"), std::string::npos);
    // The disclaimer and the limitation of liability, to the end, in capitals.
    const size_t disclaimer = text.find("DISCLAIMER OF WARRANTY");
    // Must stop the test: from npos the loop below would run zero times and pass.
    ASSERT_NE(disclaimer, std::string::npos);
    EXPECT_NE(text.find("LIMITATION OF LIABILITY", disclaimer), std::string::npos);
    // Tests for lowercase rather than uppercase, so that spaces, digits, punctuation and line ends
    // pass.
    for (size_t i = disclaimer; i < text.size(); ++i) {
        EXPECT_FALSE(std::islower(static_cast<unsigned char>(text[i]))) << i;
    }
}

}  // namespace
