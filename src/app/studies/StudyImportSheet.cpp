/*
 * Shows the study import as a fixed-width dialog with one page for each phase of a
 * StudyImportModel. Clicks and typing go to the model, and its changed signal comes back to
 * refresh(), which picks the page, rebuilds the chapter rows for a different preview, and rewrites
 * the labels, ticks and footer. The height is then fitted to the page on show, and again whenever
 * a layout inside asks for it. Closing runs through reject(), which calls a one-time callback;
 * make() supplies one that hides the sheet and deletes it later, together with the model it owns.
 */
#include "app/studies/StudyImportSheet.h"

#include "app/look/AppTooltip.h"
#include "app/look/Appearance.h"
#include "app/look/BusyIndicator.h"
#include "app/look/Palette.h"
#include "app/look/SegmentedPicker.h"
#include "app/look/SymbolIcons.h"
#include "app/look/ToneLabel.h"
#include "app/look/Typography.h"
#include "app/state/AppState.h"
#include "app/studies/StudyImportModel.h"
#include "app/widgets/BrowserDivider.h"
#include "app/widgets/TabOrder.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace corvane {

namespace {

const AdaptiveColor& primaryText = Palette::textTitle;
const AdaptiveColor& bodyText = Palette::textPrimary;
const AdaptiveColor& secondaryText = Palette::textTertiary;
const AdaptiveColor& fieldBackground = Palette::surfaceRaised;
const AdaptiveColor& barBackground = Palette::backgroundDeep;

// Tones, not colours: the sheet can be open through a switch of scheme.
ToneLabel* text(const QString& value, const QFont& font, const AdaptiveColor& color, QWidget* parent) {
    return new ToneLabel(value, font, color, parent);
}

// The tint is drawn into the pixmap once, at the parent's pixel ratio, so callers resolve the
// colour beforehand.
QLabel* symbol(const QString& name, int points, const QColor& tint, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(SymbolIcons::pixmap(name, points, tint, parent->devicePixelRatioF()));
    return label;
}

class Bar : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    // The colour is resolved at each paint, so the bar follows a change of scheme on its next
    // repaint.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), barBackground.resolve(this)); }
};

// Callers fetch the row back with layout() and cast it to QHBoxLayout, so the layout made here
// must stay of that type.
QWidget* bar(QWidget* parent, int vertical) {
    auto* widget = new Bar(parent);
    auto* row = new QHBoxLayout(widget);
    row->setContentsMargins(20, vertical, 20, vertical);
    return widget;
}

// A chapter's row: a rounded rectangle in the field background.
class ChapterRowFrame : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fieldBackground.resolve(this));
        painter.drawRoundedRect(QRectF(rect()), 3, 3);
    }
};

// The chapter list: as tall as its rows up to its limit, then it scrolls.
// QScrollArea keeps the size hint its content had when first asked (an empty
// list) and never passes the rows' arrival up, so the sheet kept that height.
class ChapterList : public QScrollArea {
  public:
    static constexpr int limit = 300;
    using QScrollArea::QScrollArea;

    QSize sizeHint() const override {
        const int frame = 2 * frameWidth();
        const QSize content = widget() ? widget()->sizeHint() : QSize(0, 0);
        // Without a frame, rows 180 high give a list of 180, while rows 420 high give 300 and a
        // scroll bar.
        return {content.width() + frame, std::min(limit, content.height() + frame)};
    }
    // The sheet grows rather than squeezing the rows.
    QSize minimumSizeHint() const override {
        return {QScrollArea::minimumSizeHint().width(), sizeHint().height()};
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // QScrollArea already filters the events of the widget it holds, so no extra filter is
        // installed. When rows come or go, updateGeometry() makes the surrounding layouts ask for
        // sizeHint() again, and the request travels up to the sheet, which refits its height. The
        // base class still gets the event for its own resizing.
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
};

} // namespace

StudyImportSheet* StudyImportSheet::make(AppState& appState, LichessStudyImporter::Fetcher fetch,
                                         std::optional<LichessStudyImporter::Preview> preview,
                                         QWidget* parent, std::function<void()> closed) {
    QPointer<AppState> state(&appState);
    // Both callbacks below need the sheet, which cannot exist before the model it takes. They
    // share this holder, which is filled once the sheet is made and turns null by itself when the
    // sheet is destroyed.
    auto holder = std::make_shared<QPointer<StudyImportSheet>>();
    auto* model = new StudyImportModel(std::move(preview), std::move(fetch),
                                       [state, holder](const LichessStudyImporter::Preview& taken,
                                                       const StudyImportModel::ColorOverrides& colors) {
                                           // The done page gives the count while the sheet is there to show
                                           // it.
                                           const bool shown = *holder && (*holder)->isVisible();
                                           // If AppState is gone, nothing is written and the count
                                           // is 0. If the sheet has been closed meanwhile,
                                           // AppState is told to give the count in a toast
                                           // instead.
                                           return state ? state->importStudies(
                                                              taken, colors,
                                                              shown ? AppState::ImportCount::shownByCaller
                                                                    : AppState::ImportCount::toast)
                                                        : 0;
                                       });
    auto* sheet = new StudyImportSheet(
        *model, appState.services().tooltips,
        [holder, closed = std::move(closed)] {
            // Hidden at once but deleted later, because this runs inside the sheet's own handlers,
            // such as a button's click, which still have to return.
            if (StudyImportSheet* shown = *holder) {
                shown->hide();
                shown->deleteLater();
            }
            if (closed)
                closed();
        },
        parent);
    *holder = sheet;
    // The model has no owner until this line. From here it dies with the sheet, which expires its
    // alive_ mark and turns away a late download answer.
    model->setParent(sheet);
    return sheet;
}

StudyImportSheet::StudyImportSheet(StudyImportModel& model, AppTooltips* tooltips,
                                   std::function<void()> onClose, QWidget* parent)
    : QDialog(parent), model_(model), onClose_(std::move(onClose)) {
    setObjectName(QStringLiteral("corvane.studyImport"));
    // A sheet is a window of its own: it takes the scheme of the window it opens over.
    takeColorScheme(this, parent ? colorSchemeOf(parent) : settingColorScheme(nullptr));
    // Scheme and polish come before any child is built: the icons and style sheets below resolve
    // their colours against this widget as they are made.
    ensurePolished();
    setWindowTitle(model.title());
    setWindowModality(Qt::WindowModal);
    // Only the height varies afterwards; fitHeight() relies on this width to work out how the text
    // wraps.
    setFixedWidth(560);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QWidget* header = bar(this, 14);
    auto* headerRow = static_cast<QHBoxLayout*>(header->layout());
    headerRow->setSpacing(10);
    headerRow->addWidget(
        symbol(QStringLiteral("books.vertical.fill"), 18, Palette::accent.resolve(this), header));
    QLabel* title = text(model.title(), Typography::semibold16(), primaryText, header);
    title->setObjectName(QStringLiteral("corvane.studyImport.title"));
    headerRow->addWidget(title);
    headerRow->addStretch(1);
    close_ = new QToolButton(header);
    close_->setObjectName(QStringLiteral("corvane.studyImport.close"));
    close_->setAutoRaise(true);
    close_->setFixedSize(24, 24);
    close_->setIcon(QIcon(
        SymbolIcons::pixmap(QStringLiteral("xmark"), 13, secondaryText.resolve(this), devicePixelRatioF())));
    close_->setAccessibleName(QStringLiteral("Fermer"));
    // Connected without a condition, so unlike Escape this button closes in every phase.
    connect(close_, &QToolButton::clicked, this, &StudyImportSheet::reject);
    headerRow->addWidget(close_);
    column->addWidget(header);
    column->addWidget(new BrowserDivider(Qt::Horizontal, Palette::border, this));

    // Only the shown page counts in the sheet's height, so each phase gets its own.
    pages_ = new QWidget(this);
    auto* pageColumn = new QVBoxLayout(pages_);
    pageColumn->setContentsMargins(0, 0, 0, 0);
    pageColumn->setSpacing(0);
    inputPage_ = buildInput();
    // The tooltips may be null. paste_ exists only once buildInput() has run, so this cannot move
    // above it.
    if (tooltips)
        tooltips->give(paste_, QStringLiteral("Coller depuis le presse-papiers"));
    loadingPage_ = buildBusy(QStringLiteral("Téléchargement depuis Lichess…"));
    previewPage_ = buildPreview();
    importingPage_ = buildBusy(QStringLiteral("Création des études…"));
    donePage_ = buildDone();
    for (QWidget* page : {inputPage_, loadingPage_, previewPage_, importingPage_, donePage_}) {
        // Hidden pages take no room in the layout. refresh() shows the one that fits the phase.
        page->hide();
        pageColumn->addWidget(page);
    }
    column->addWidget(pages_);
    column->addWidget(new BrowserDivider(Qt::Horizontal, Palette::border, this));
    footer_ = bar(this, 12);
    column->addWidget(footer_);

    connect(&model, &StudyImportModel::changed, this, &StudyImportSheet::refresh);
    connect(&model, &StudyImportModel::focusRequested, this, [this] { field_->setFocus(); });
    // The first fill is called by hand, as the model has not signalled anything yet. It writes to
    // widgets of all five pages and the footer, so it must come after they are built.
    refresh();
}

QWidget* StudyImportSheet::buildInput() {
    auto* page = new QWidget(pages_);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    QLabel* explanation =
        text(QStringLiteral("Collez l'URL d'une étude Lichess (publique ou privée) ou son ID (8 caractères). "
                            "Les études privées nécessitent un compte Lichess connecté."),
             Typography::regular13(), bodyText, page);
    explanation->setWordWrap(true);
    column->addWidget(explanation);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    field_ = new QLineEdit(page);
    field_->setObjectName(QStringLiteral("corvane.studyImport.field"));
    field_->setAccessibleName(QStringLiteral("Adresse ou identifiant de l'étude Lichess"));
    field_->setFont(Typography::regular13());
    field_->setPlaceholderText(QStringLiteral("https://lichess.org/study/…  ou  abc12345"));
    // The colours are written into the style sheet as fixed names, resolved when the field is
    // built.
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; "
                                         "border-radius: 6px; padding: 8px 12px; }"
                                         "QLineEdit:focus { border-color: %4; }")
                              .arg(fieldBackground.resolve(this).name(), primaryText.resolve(this).name(),
                                   Palette::borderEmphasis.resolve(this).name(),
                                   Palette::accent.resolve(this).name()));
    // textEdited fires for the user's edits only. With textChanged, the setText() in refresh()
    // would be sent back to the model as if it had been typed.
    connect(field_, &QLineEdit::textEdited, &model_, &StudyImportModel::setInput);
    // Return runs the load whatever the button's state: an empty field says why.
    connect(field_, &QLineEdit::returnPressed, &model_, &StudyImportModel::loadStudy);
    row->addWidget(field_, 1);
    paste_ = new QPushButton(page);
    paste_->setObjectName(QStringLiteral("corvane.studyImport.paste"));
    // In a dialog a push button is auto-default unless told otherwise, and could then take Return
    // from the prominent footer button.
    paste_->setAutoDefault(false);
    paste_->setIcon(QIcon(SymbolIcons::pixmap(QStringLiteral("doc.on.clipboard"), 13,
                                              primaryText.resolve(this), devicePixelRatioF())));
    paste_->setIconSize(QSize(13, 13));
    paste_->setFixedSize(38, 36);
    paste_->setAccessibleName(QStringLiteral("Coller depuis le presse-papiers"));
    connect(paste_, &QPushButton::clicked, this, &StudyImportSheet::pasteFromClipboard);
    row->addWidget(paste_);
    column->addLayout(row);

    auto* status = new QWidget(page);
    // At least 16 high, and as high as a line of its text: a capital's accent needs more.
    const int line = std::max(16, QFontMetrics(Typography::regular11()).height());
    status->setMinimumHeight(line);
    auto* statusRow = new QHBoxLayout(status);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(6);
    // The marks stand by the first line of a message that wraps.
    statusIcon_ =
        symbol(QStringLiteral("exclamationmark.triangle.fill"), 11, Palette::danger.resolve(this), status);
    // As high as one line, the label centres its mark on the first line of text, while the top
    // alignment keeps it there when the message wraps.
    statusIcon_->setFixedHeight(line);
    statusRow->addWidget(statusIcon_, 0, Qt::AlignTop);
    statusDot_ = symbol(QStringLiteral("circle.fill"), 7, Palette::accent.resolve(this), status);
    statusDot_->setFixedHeight(line);
    statusRow->addWidget(statusDot_, 0, Qt::AlignTop);
    statusText_ = text(QString(), Typography::regular11(), bodyText, status);
    statusText_->setObjectName(QStringLiteral("corvane.studyImport.status"));
    // The errors point to where to go next ("Réglages → Comptes"): whole, on as many lines as they take.
    statusText_->setWordWrap(true);
    statusRow->addWidget(statusText_, 1);
    column->addWidget(status);
    return page;
}

QWidget* StudyImportSheet::buildBusy(const QString& message) {
    auto* page = new QWidget(pages_);
    // 80 for the content plus the 20 of margin above and below.
    page->setMinimumHeight(80 + 40);
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(8);
    row->addWidget(new BusyIndicator(12, page));
    row->addWidget(text(message, Typography::regular13(), bodyText, page));
    row->addStretch(1);
    return page;
}

QWidget* StudyImportSheet::buildPreview() {
    auto* page = new QWidget(pages_);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(
        symbol(QStringLiteral("books.vertical.fill"), 16, Palette::accent.resolve(this), page));
    studyName_ = text(QString(), Typography::semibold16(), primaryText, page);
    studyName_->setObjectName(QStringLiteral("corvane.studyImport.studyName"));
    heading->addWidget(studyName_);
    chapterCount_ = text(QString(), Typography::regular11(), secondaryText, page);
    chapterCount_->setObjectName(QStringLiteral("corvane.studyImport.chapterCount"));
    heading->addWidget(chapterCount_, 0, Qt::AlignBaseline);
    heading->addStretch(1);
    column->addLayout(heading);

    // The notice and the select-all button share this row, so hiding it for a single chapter
    // removes both.
    noticeRow_ = new QWidget(page);
    auto* notice = new QHBoxLayout(noticeRow_);
    notice->setContentsMargins(0, 0, 0, 0);
    notice->setSpacing(8);
    notice->addWidget(
        symbol(QStringLiteral("folder.badge.plus"), 13, secondaryText.resolve(this), noticeRow_));
    notice_ = text(QString(), Typography::regular11(), bodyText, noticeRow_);
    notice_->setObjectName(QStringLiteral("corvane.studyImport.folderNotice"));
    notice_->setWordWrap(true);
    notice->addWidget(notice_, 1);
    selectAll_ = new QPushButton(noticeRow_);
    selectAll_->setObjectName(QStringLiteral("corvane.studyImport.selectAll"));
    selectAll_->setFlat(true);
    selectAll_->setAutoDefault(false);
    selectAll_->setFont(Typography::regular11());
    selectAll_->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 2px 4px; }")
                                  .arg(Palette::accent.resolve(this).name()));
    connect(selectAll_, &QPushButton::clicked, &model_, &StudyImportModel::toggleSelectAll);
    notice->addWidget(selectAll_);
    column->addWidget(noticeRow_);

    auto* scroll = new ChapterList(page);
    scroll->setObjectName(QStringLiteral("corvane.studyImport.chapters"));
    // The host widget takes the width of the view. As the horizontal bar is off, rows have to fit
    // that width, which is why their titles may shrink.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chapterHost_ = new QWidget(scroll);
    chapterList_ = new QVBoxLayout(chapterHost_);
    chapterList_->setContentsMargins(0, 0, 0, 0);
    chapterList_->setSpacing(6);
    // The list is still empty here; rebuildChapters() adds the rows once a preview is known.
    scroll->setWidget(chapterHost_);
    column->addWidget(scroll);
    return page;
}

QWidget* StudyImportSheet::buildDone() {
    auto* page = new QWidget(pages_);
    // 140 for the content plus the 20 of margin above and below. The two stretches centre the
    // content in whatever height there is.
    page->setMinimumHeight(140 + 40);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(8);
    column->addStretch(1);
    doneIcon_ = new QLabel(page);
    doneIcon_->setObjectName(QStringLiteral("corvane.studyImport.doneIcon"));
    column->addWidget(doneIcon_, 0, Qt::AlignHCenter);
    doneCount_ = text(QString(), Typography::semibold16(), primaryText, page);
    doneCount_->setObjectName(QStringLiteral("corvane.studyImport.doneCount"));
    column->addWidget(doneCount_, 0, Qt::AlignHCenter);
    doneHint_ = text(QString(), Typography::regular11(), secondaryText, page);
    QLabel* hint = doneHint_;
    hint->setObjectName(QStringLiteral("corvane.studyImport.doneHint"));
    hint->setAlignment(Qt::AlignHCenter);
    column->addWidget(hint, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

void StudyImportSheet::rebuildChapters() {
    for (const ChapterRow& row : rows_) {
        // Hidden and taken out of the layout at once, so old rows add no height to the new list.
        // Deletion waits for the event loop, as a signal of one of their controls may still be
        // running.
        row.row->hide();
        chapterList_->removeWidget(row.row);
        row.row->deleteLater();
    }
    rows_.clear();
    const std::optional<LichessStudyImporter::Preview>& preview = model_.preview();
    // A null id stands for no preview, the same convention as the test in refresh(). Going back to
    // the address therefore clears the rows, and loading the same study again builds them anew.
    shownPreview_ = preview ? preview->id : QUuid();
    if (!preview)
        return;
    for (const LichessStudyImporter::Chapter& chapter : preview->chapters) {
        ChapterRow made;
        made.id = chapter.id;
        made.row = new ChapterRowFrame(chapterHost_);
        made.row->setObjectName(QStringLiteral("corvane.studyImport.chapter"));
        auto* line = new QHBoxLayout(made.row);
        line->setContentsMargins(8, 6, 8, 6);
        line->setSpacing(8);
        made.check = new QCheckBox(made.row);
        made.check->setAccessibleName(chapter.title);
        // The id is captured by value, because the chapter belongs to a preview that the model may
        // drop while the row still exists.
        connect(made.check, &QCheckBox::toggled, &model_,
                [this, id = chapter.id](bool on) { model_.setSelected(id, on); });
        line->addWidget(made.check);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        made.title = text(chapter.title, Typography::medium13(), primaryText, made.row);
        // With its own width ignored, a long title cannot push the row wider than the sheet; it
        // gets what the tick box and the picker leave.
        made.title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(made.title);
        made.detected = text(StudyImportModel::detectedColorText(chapter.detectedColor),
                             Typography::sized(10, QFont::Normal), secondaryText, made.row);
        texts->addWidget(made.detected);
        line->addLayout(texts, 1);
        made.picker =
            new SegmentedPicker({QStringLiteral("Blancs"), QStringLiteral("Noirs"), QStringLiteral("Auto")},
                                made.row, SegmentedPicker::Widths::even);
        made.picker->setFixedWidth(220);
        made.picker->setSegmentFont(Typography::regular11());
        connect(made.picker, &SegmentedPicker::picked, &model_, [this, id = chapter.id](int segment) {
            // Segments 0, 1 and 2 stand for white, black and no side. refresh() makes the reverse
            // mapping, so a change in the order of the segments has to be made in both places.
            model_.setColor(id, segment == 0   ? std::optional(chess::Color::white)
                                : segment == 1 ? std::optional(chess::Color::black)
                                               : std::nullopt);
        });
        line->addWidget(made.picker);
        // refresh() casts the row's effect to this type without checking, so each row must keep
        // one.
        made.row->setGraphicsEffect(new QGraphicsOpacityEffect(made.row));
        chapterList_->addWidget(made.row);
        // Shown now rather than at the next turn, so the list measures it at once.
        made.row->show();
        rows_.push_back(made);
    }
    // Made now, the rows would come last under Tab, after the footer: they follow the list.
    std::vector<QWidget*> controls;
    for (const ChapterRow& row : rows_)
        controls.insert(controls.end(), {row.check, row.picker});
    chainTabOrder(chapterHost_, controls);
}

int StudyImportSheet::segmentOf(const ChapterRow& row) {
    return row.picker->selected();
}

std::vector<QPushButton*> StudyImportSheet::footerButtons() const {
    return footerButtons_;
}

void StudyImportSheet::keyPressEvent(QKeyEvent* event) {
    // Escape closes only where the footer offers a cancel; Return is the prominent button's.
    if (event->key() == Qt::Key_Escape) {
        const std::vector<StudyImportModel::Button> buttons = model_.footerButtons();
        // That is the input and done pages, and the preview in file mode. After a download, where
        // the footer has "Retour", Escape does nothing.
        if (std::any_of(buttons.cbegin(), buttons.cend(), [](const auto& button) { return button.cancel; }))
            reject();
        // The key stops here even when nothing closes: QDialog would otherwise answer Escape with
        // reject() itself, also in the middle of a download or an import.
        return;
    }
    QDialog::keyPressEvent(event);
}

void StudyImportSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first showing adopts the preview and places the sheet; later ones leave both as
    // they are.
    if (std::exchange(adopted_, true))
        return;
    // In file mode this moves the model to its chapters, and refresh() runs within the call, so
    // the rows exist before the height is measured below.
    model_.adoptInitialPreview();
    // The chapter rows just made lay out on posted requests: settled now, the
    // sheet maps at its final size, and no resize races the window manager's
    // placing of it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    fitHeight();
    placeOverAsker();
}

void StudyImportSheet::placeOverAsker() {
    // Placed here, before the window maps, with its final size: left to the
    // dialog's own placement, a sheet now and then landed in the screen's corner.
    const QWidget* asker = parentWidget() ? parentWidget()->window() : nullptr;
    // With no visible window to centre on, the position is left to the dialog's usual placement.
    if (!asker || !asker->isVisible())
        return;
    const QRect frame = asker->frameGeometry();
    QRect placed(QPoint(), size());
    placed.moveCenter(frame.center());
    if (const QScreen* shown = asker->screen()) {
        const QRect area = shown->availableGeometry();
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // does not allow. On an area from 0 to 1919, a sheet 560 wide may start between 0 and
        // 1359. On one ending at 499, the bound would be -61, so it becomes 0 and the sheet starts
        // at the left edge. The height works the same way.
        placed.moveLeft(
            std::clamp(placed.left(), area.left(), std::max(area.left(), area.right() - width())));
        placed.moveTop(std::clamp(placed.top(), area.top(), std::max(area.top(), area.bottom() - height())));
    }
    move(placed.topLeft());
}

void StudyImportSheet::refresh() {
    using Phase = StudyImportModel::Phase;
    switch (model_.phase()) {
    case Phase::input:
        showPage(inputPage_);
        break;
    case Phase::loading:
        showPage(loadingPage_);
        break;
    case Phase::preview:
        showPage(previewPage_);
        // The first call for a study emits changed(), so a complete refresh runs inside this one
        // and builds the rows. This outer run then carries on with the same state and finds the
        // rows already made.
        model_.initializeSelection();
        break;
    case Phase::importing:
        showPage(importingPage_);
        break;
    case Phase::done:
        showPage(donePage_);
        break;
    }

    // Writing the same text again would send the cursor to the end while the user types in the
    // middle.
    if (field_->text() != model_.input())
        field_->setText(model_.input());
    const bool error = model_.errorMessage().has_value();
    statusIcon_->setVisible(error);
    statusDot_->setVisible(!error && model_.detectedID().has_value());
    statusText_->setText(model_.statusText());
    statusText_->setTone(error ? Palette::danger : bodyText);

    const std::optional<LichessStudyImporter::Preview>& preview = model_.preview();
    // Rows are rebuilt only for a different preview. A tick or a colour change updates the
    // existing ones, which keeps the keyboard focus and the scroll position.
    if ((preview ? preview->id : QUuid()) != shownPreview_)
        rebuildChapters();
    if (preview) {
        studyName_->setText(preview->studyName);
        chapterCount_->setText(model_.chapterCountText());
        noticeRow_->setVisible(model_.showsFolderNotice());
        notice_->setText(model_.folderNotice());
        selectAll_->setText(model_.selectAllTitle());
        // Row i belongs to chapter i: the rows were made in the preview's order, and the test
        // above ensures that they are this preview's.
        for (size_t i = 0; i < rows_.size(); ++i) {
            const ChapterRow& row = rows_[i];
            const LichessStudyImporter::Chapter& chapter = preview->chapters[qsizetype(i)];
            const bool on = model_.isSelected(row.id);
            // Without the blocker, setChecked() would emit toggled and hand the model its own
            // value back in the middle of a refresh.
            const QSignalBlocker quiet(row.check);
            row.check->setChecked(on);
            static_cast<QGraphicsOpacityEffect*>(row.row->graphicsEffect())->setOpacity(on ? 1.0 : 0.55);
            row.title->setTone(on ? primaryText : secondaryText);
            row.picker->setEnabled(on);
            const std::optional<chess::Color> side = model_.effectiveColor(chapter);
            // The reverse of the picker's handler: no side selects 2, white 0 and black 1.
            row.picker->setSelected(!side ? 2 : *side == chess::Color::white ? 0 : 1);
        }
    }

    // The done page is filled at every refresh, shown or not. The count stays 0 until an import
    // has run, and a finished import of 0 shows the warning mark without the hint.
    const int count = model_.importedCount();
    doneIcon_->setPixmap(SymbolIcons::pixmap(
        count > 0 ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("exclamationmark.triangle.fill"),
        36, (count > 0 ? Palette::success : Palette::danger).resolve(this), devicePixelRatioF()));
    doneCount_->setText(StudyImportModel::doneText(count));
    doneHint_->setText(StudyImportModel::doneHint(count));
    doneHint_->setVisible(count > 0);
    refreshFooter();
    // Comes last, once the page, the texts and the footer are settled, so that the height is
    // measured on what will be seen.
    fitHeight();
}

void StudyImportSheet::showPage(QWidget* page) {
    // The others are hidden before the new page is shown, so two pages never add up in the
    // layout's height.
    for (QWidget* each : {inputPage_, loadingPage_, previewPage_, importingPage_, donePage_})
        if (each != page)
            each->hide();
    page->show();
}

void StudyImportSheet::fitHeight() {
    QLayout* column = layout();
    // Applies pending changes first; otherwise the sizes read below could be those of the previous
    // content.
    column->activate();
    // Wrapped labels grow taller as they get narrower, so when the layout depends on width the
    // height is asked for at the sheet's actual width rather than taken from the plain size hint.
    const int wanted =
        column->hasHeightForWidth() ? column->totalHeightForWidth(width()) : column->totalSizeHint().height();
    // A resize can bring another layout request, which leads back here; stopping at an equal
    // height ends that circle.
    if (wanted != height())
        resize(width(), wanted);
}

bool StudyImportSheet::event(QEvent* event) {
    const bool handled = QDialog::event(event);
    // A page or the chapter list changed its size: the sheet follows its content.
    if (event->type() == QEvent::LayoutRequest)
        fitHeight();
    return handled;
}

void StudyImportSheet::refreshFooter() {
    auto* row = static_cast<QHBoxLayout*>(footer_->layout());
    const std::vector<StudyImportModel::Button> wanted = model_.footerButtons();
    std::vector<QPushButton*>& shown = footerButtons_;
    // Buttons are made anew only when their number changes. Going from input to loading goes from
    // two to one and rebuilds; importing to done stays at one, and the same button turns from
    // "Annuler" into "Fermer".
    if (shown.size() != wanted.size()) {
        // The clicked button may be among them: it goes once its signal is over.
        for (QPushButton* button : shown) {
            button->hide();
            row->removeWidget(button);
            button->deleteLater();
        }
        shown.clear();
        // True on the first pass only: the stretch stays in the row when buttons are removed. It
        // keeps the buttons at the right-hand end.
        if (row->count() == 0) {
            row->setSpacing(8);
            row->addStretch(1);
        }
        for (size_t i = 0; i < wanted.size(); ++i) {
            auto* button = new QPushButton(footer_);
            button->setObjectName(QStringLiteral("corvane.studyImport.footer%1").arg(i));
            // Only the index is captured, since a button may be reused for another phase. The
            // action is looked up at the click, so the second button runs "Charger l'étude" on the
            // input page and the import on the preview page.
            connect(button, &QPushButton::clicked, this, [this, i] {
                const std::vector<StudyImportModel::Button> now = model_.footerButtons();
                if (i >= now.size() || !now[i].enabled)
                    return;
                switch (now[i].action) {
                case StudyImportModel::Action::close:
                    reject();
                    break;
                case StudyImportModel::Action::load:
                    model_.loadStudy();
                    break;
                case StudyImportModel::Action::back:
                    model_.goBackToInput();
                    break;
                case StudyImportModel::Action::import:
                    model_.startImport();
                    break;
                }
            });
            row->addWidget(button);
            shown.push_back(button);
        }
    }
    for (size_t i = 0; i < wanted.size(); ++i) {
        shown[i]->setText(wanted[i].title);
        shown[i]->setEnabled(wanted[i].enabled);
        // With auto-default off, Return reaches only the button made default on the next line.
        // While loading or importing none is prominent, so Return triggers nothing in the footer.
        shown[i]->setAutoDefault(false);
        shown[i]->setDefault(wanted[i].prominent);
    }
}

void StudyImportSheet::pasteFromClipboard() {
    const QString text = QApplication::clipboard()->text();
    // A clipboard without text gives a null string, passed on as no value, so the model keeps the
    // typed address.
    model_.paste(text.isNull() ? std::nullopt : std::optional<QString>(text));
}

void StudyImportSheet::reject() {
    // The presenter decides; a second call after it dropped the sheet does nothing.
    if (auto close = std::exchange(onClose_, nullptr))
        close();
}

void StudyImportSheet::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Palette::background.resolve(this));
}

} // namespace corvane
