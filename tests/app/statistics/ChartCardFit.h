#pragma once

#include "support/TestSupport.h"
#include "support/TextFit.h"

#include <QCategoryAxis>
#include <QChart>
#include <QWidget>

#include <string>
#include <vector>

namespace corvane::test {

// A chart card shown at a desktop's width, once its plot is laid out: the last
// label of its date axis and the texts the card cuts.
struct ChartCardFit {
    QString lastDate;
    std::vector<std::string> cuts;
};

inline ChartCardFit chartCardFit(QWidget& card, QChart* (*chartOf)(const QWidget&)) {
    card.resize(700, 320);
    card.show();
    ChartCardFit fit;
    QChart* chart = chartOf(card);
    if (!chart) {
        fit.cuts.push_back("no chart");
        return fit;
    }
    if (auto* axis = qobject_cast<QCategoryAxis*>(chart->axes(Qt::Horizontal).value(0)))
        fit.lastDate = axis->categoriesLabels().value(axis->categoriesLabels().size() - 1);
    if (!waitUntil([&] { return chart->plotArea().width() > 100; }))
        fit.cuts.push_back("the plot is not laid out");
    for (const std::string& cut : cutTexts(card))
        fit.cuts.push_back(cut);
    return fit;
}

} // namespace corvane::test
