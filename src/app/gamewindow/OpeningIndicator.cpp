/*
 * Shows the opening reached on the board as a code followed by a name in one row. Signals from the
 * session's document and from its analysis view model all lead to refresh(), which asks
 * openingFor() for an entry, keeps it in shown_ and pushes it into the two texts. The size hints
 * read those texts back, so they depend on refresh() having run, which the constructor does as its
 * last step.
 */
#include "app/gamewindow/OpeningIndicator.h"

#include "app/look/Palette.h"
#include "app/look/Typography.h"
#include "app/widgets/ElidedText.h"
#include "core/openings/ECODatabase.h"
#include "core/session/GameSession.h"

#include <QFontMetrics>
#include <QHBoxLayout>

namespace corvane {

namespace {

constexpr int rowHeight = 18;
const QString placeholder = QStringLiteral("—");

} // namespace

OpeningIndicator::OpeningIndicator(GameSession& session, const ECODatabase* openings, QWidget* parent)
    : QWidget(parent), session_(&session), openings_(openings), code_(new ElidedText(1, this)),
      name_(new ElidedText(1, this)) {
    setObjectName(QStringLiteral("corvane.toolbar.opening"));
    code_->setObjectName(QStringLiteral("corvane.toolbar.opening.code"));
    name_->setObjectName(QStringLiteral("corvane.toolbar.opening.name"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    row->addWidget(code_, 0, Qt::AlignVCenter);
    row->addWidget(name_, 1, Qt::AlignVCenter);
    // The code is never cut: the name alone gives way, so the two never overlap.
    code_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    code_->setFont(Typography::sized(13, QFont::Bold, true));
    name_->setFont(Typography::sized(12, QFont::Normal));
    name_->setColor(Palette::textSecondary);
    setMinimumHeight(rowHeight);

    GameDocument& document = session.document();
    for (auto signal : {&GameDocument::currentNodeChanged, &GameDocument::treeVersionChanged})
        connect(&document, signal, this, &OpeningIndicator::refresh);
    AnalysisViewModel& analysis = session.analysisVM();
    for (auto signal :
         {&AnalysisViewModel::resultSourceVersionChanged, &AnalysisViewModel::openingECOChanged})
        connect(&analysis, signal, this, &OpeningIndicator::refresh);
    // Comes after the fonts are set, because refresh() fixes the code's width by measuring it in
    // the font of code_.
    refresh();
}

std::optional<ECOEntry> OpeningIndicator::openingFor(const GameDocument& document,
                                                     const ECODatabase* openings,
                                                     const std::optional<ECOEntry>& analysed) {
    QStringList sans;
    // The walk climbs from the current node through its parents, and prepending restores playing
    // order: visiting Nf3, e5, e4 gives e4, e5, Nf3. A node without a move text adds nothing to
    // the list.
    for (MoveNode::Ptr node = document.currentNode(); node; node = node->parent())
        if (const std::optional<QString> san = node->san())
            sans.prepend(*san);
    // With no moves, no table or no match in the table, control falls through to the opening the
    // analysis named.
    if (!sans.isEmpty() && openings)
        if (std::optional<ECOEntry> found = openings->lookup(sans))
            return found;
    return analysed;
}

void OpeningIndicator::refresh() {
    if (!session_)
        return;
    shown_ = openingFor(session_->document(), openings_, session_->analysisVM().result().openingECO);
    const QString code = shown_ ? shown_->code : placeholder;
    code_->setText(code);
    // The dash is drawn in no colour: it only holds the row's height.
    code_->setColor(Palette::accent, shown_ ? 1.0 : 0.0);
    code_->setFixedWidth(QFontMetrics(code_->font()).horizontalAdvance(code) + 1);
    name_->setText(shown_ ? shown_->name : QString());
    name_->setVisible(shown_.has_value());
    updateGeometry();
}

QSize OpeningIndicator::sizeHint() const {
    const int height = std::max(rowHeight, QFontMetrics(code_->font()).height());
    int width = code_->minimumWidth();
    // isHidden() follows the setVisible() call in refresh(), whereas isVisible() would stay false
    // until the window is shown and leave the name out of the width.
    if (!name_->isHidden())
        width += layout()->spacing() + name_->sizeHint().width();
    return {width, height};
}

// The name may shrink to nothing, so only the fixed width of the code and the gap before the name
// are demanded.
QSize OpeningIndicator::minimumSizeHint() const {
    return {code_->minimumWidth() + (name_->isHidden() ? 0 : layout()->spacing()), sizeHint().height()};
}

} // namespace corvane
