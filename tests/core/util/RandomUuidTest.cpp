#include "core/util/RandomUuid.h"

#include <QSet>

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Version 4 ids in the RFC variant, all distinct and in their canonical text form.
TEST(RandomUuid, VersionFourIdsAllDistinct) {
    QSet<QUuid> seen;
    for (int i = 0; i < 10000; ++i) {
        const QUuid id = randomUuid();
        ASSERT_EQ(id.version(), QUuid::Random);
        ASSERT_EQ(id.variant(), QUuid::DCE);
        const QString text = id.toString(QUuid::WithoutBraces);
        ASSERT_EQ(text[14], QLatin1Char('4'));
        ASSERT_TRUE(QStringLiteral("89ab").contains(text[19])) << text.toStdString();
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 10000);
}

} // namespace
} // namespace corvane
