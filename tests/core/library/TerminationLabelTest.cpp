#include "core/library/TerminationLabel.h"

#include <gtest/gtest.h>

using namespace corvane;

namespace {

struct Case {
    const char* termination;
    const char* expected; // nullptr: no phrase
};

// Names each case in the test's name, which a raw dump of its bytes would make
// differ from one build to the next.
void PrintTo(const Case& c, std::ostream* out) {
    *out << '"' << c.termination << '"';
}

class TerminationLabelCases : public ::testing::TestWithParam<Case> {};

TEST_P(TerminationLabelCases, GivesThePhraseOfTheFirstMatchingRow) {
    const Case c = GetParam();
    const auto label = terminationLabel(QString::fromUtf8(c.termination));
    if (c.expected) {
        EXPECT_EQ(label, QString::fromUtf8(c.expected)) << c.termination;
    } else {
        EXPECT_EQ(label, std::nullopt) << c.termination;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, TerminationLabelCases,
                         ::testing::Values(Case{"White resigns", "par abandon"},
                                           Case{"Game abandoned", "par abandon"},
                                           Case{"Time forfeit", "au temps"}, Case{"forfeit", "au temps"},
                                           // The timeout row comes before the material row.
                                           Case{"Draw by timeout vs insufficient material", "au temps"},
                                           Case{"Stalemate", "par pat"},
                                           Case{"Black wins by CHECKMATE", "échec et mat"},
                                           Case{"Draw by agreement", "par accord mutuel"},
                                           Case{"Threefold repetition", "par répétition"},
                                           Case{"Insufficient material", "matériel insuffisant"},
                                           Case{"resign after checkmate threat", "par abandon"},
                                           Case{"Normal", nullptr}, Case{"", nullptr}));

TEST(TerminationLabel, NoTagGivesNone) {
    EXPECT_EQ(terminationLabel(std::nullopt), std::nullopt);
}

} // namespace
