#include "core/library/LibraryQuery.h"
#include "core/library/PGNMoveCounter.h"
#include "core/util/TimeControlParser.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace corvane;

TEST(TimeControlParser, BaseAndIncrement) {
    struct Case {
        const char* text;
        double base; // NAN = none
        double increment;
    };
    const Case cases[] = {
        {"180+2", 180, 2},
        {"600", 600, 0},
        {"-", NAN, 0},
        {"?", NAN, 0},
        {"", NAN, 0},
        {" \t ", NAN, 0},
        {"40/7200:3600", 7200, 0},
        {"1/259200", 259200, 0},
        {"1/864000", NAN, 0},
        {"604800", 604800, 0},
        {"0+1", NAN, 1},
        {" 300+5 ", 300, 5},
        {"300 + 5", NAN, 0},
        {"+30", 30, 30},
        {"60+3600", 60, 3600},
        {"60+3601", 60, 0},
        {"60+-5", 60, 0},
        {"90.5+0.5", 90.5, 0.5},
        {"-60", NAN, 0},
        {"inf", NAN, 0},
        {"nan+nan", NAN, 0},
        {"5400+30:10", 5400, 30},
        {"abc+2", NAN, 2},
        {"300+", 300, 0},
        {"3,5+1", NAN, 1},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const auto base = TimeControlParser::baseSeconds(text);
        if (std::isnan(c.base)) {
            EXPECT_FALSE(base) << c.text;
        } else {
            EXPECT_EQ(base, c.base) << c.text;
        }
        EXPECT_EQ(TimeControlParser::increment(text), c.increment) << c.text;
    }
    EXPECT_FALSE(TimeControlParser::baseSeconds(std::nullopt));
    EXPECT_EQ(TimeControlParser::increment(std::nullopt), 0);
}

TEST(LibraryQueryTimeClass, Thresholds) {
    const std::pair<const char*, const char*> cases[] = {
        {"179+2", "bullet"}, {"180+0", "blitz"},      {"479", "blitz"},  {"480+3", "rapid"},
        {"1499", "rapid"},   {"1500+0", "classical"}, {"+60", "bullet"}, {"+300", "blitz"},
        {"-5", "bullet"},    {"-", nullptr},          {"", nullptr},     {"3 00", nullptr},
        {"x300", nullptr},   {"1/259200", nullptr},   {"++", nullptr},   {"99999999999999999999", nullptr},
    };
    for (const auto& [text, expected] : cases) {
        const auto cls = LibraryQuery::timeClass(QString::fromUtf8(text));
        if (expected) {
            EXPECT_EQ(cls, QString::fromUtf8(expected)) << text;
        } else {
            EXPECT_FALSE(cls) << text;
        }
    }
    EXPECT_FALSE(LibraryQuery::timeClass(std::nullopt));
}

TEST(PGNMoveCounter, CountsMainLineMovesOnly) {
    const std::pair<const char*, qint64> cases[] = {
        {"", 0},
        {"[Event \"x\"]\n[Result \"*\"]\n\n*", 0},
        {"1. e4 e5 2. Nf3", 3},
        {"1. e4 (1. d4 d5) e5 {good} $1 1-0", 2},
        {"1. e4 ; comment to the end of the line\ne5 2... Nf3", 3},
        {"1.e4 e5 2.Nf3 Nc6 12.Bb5", 5}, // a number joined to a move counts once
        {"1. e4 e5 {unclosed 2. Nf3 Nc6", 2},
        {"1. e4 ; unterminated", 1},
        {"1. e4 ((1. d4)) ) e5 ... 1/2-1/2", 2},
        {"[White \"Carlsen\"]\r\n[Black \"x\"]\r\n\r\n1. d4 d5 0-1", 2},
        {"[White \"A\"]\n\n1. e4 (1. d4 (1. c4) d5) e5 2. Nf3 (2. f4) Nc6 3. Bb5 a6 *", 6},
    };
    for (const auto& [pgn, plies] : cases) {
        EXPECT_EQ(PGNMoveCounter::plyCount(QString::fromUtf8(pgn)), plies) << pgn;
        EXPECT_EQ(PGNMoveCounter::moveCount(QString::fromUtf8(pgn)), (plies + 1) / 2) << pgn;
    }
}
