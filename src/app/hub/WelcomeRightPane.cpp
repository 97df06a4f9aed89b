/*
 * Builds the hub's activity column and keeps it in step with what the app is analysing, playing
 * and remembering. The button classes paint themselves from the data they hold; the pane creates
 * them, sends their clicks to the navigator and refills them. Signals from the sessions, library,
 * navigator and analysis status start one zero timer, whose timeout runs rebuildResume() and
 * rebuildRecents(), while the queue's progress signals go straight to refreshBanner(). The
 * optional services and the navigator can be null, so they are tested before use. A rebuild
 * discards the recent rows, so a row's own removal callbacks run one event loop turn later.
 */
#include "app/hub/WelcomeRightPane.h"
#include "app/hub/WelcomeLook.h"
#include "app/hub/WelcomeRatingsCard.h"
#include "app/hub/WelcomeView.h"
#include "app/look/SymbolIcons.h"
#include "app/state/AppState.h"
#include "app/state/DroppedFiles.h"
#include "app/state/Navigator.h"
#include "core/analysis/GameAccuracy.h"
#include "core/util/CountText.h"
#include "core/util/ToastSink.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvane {
namespace {

using namespace WelcomeLook;

// `size` is in logical pixels: the pixmap is asked for at the paint device's pixel ratio, so it
// stays sharp on a scaled screen. A null pixmap draws nothing.
void drawSymbol(QPainter& p, const QString& name, int size, const QColor& tint, QPointF topLeft) {
    const QPixmap pix = SymbolIcons::pixmap(name, size, tint, p.device()->devicePixelRatioF());
    if (!pix.isNull())
        p.drawPixmap(topLeft, pix);
}

// Callers subtract icons, badges and margins from the widget's width, which can go below zero in a
// narrow pane; such a width counts as zero.
QString elided(const QString& text, const QFont& font, int width) {
    return QFontMetrics(font).elidedText(text, Qt::ElideRight, std::max(0, width));
}

// Shown while the batch queue has games: the whole bar opens the games browser.
class BatchBanner : public KeyButton {
  public:
    BatchBanner(BatchAnalysisQueue* queue, QWidget* parent) : KeyButton(parent), queue_(queue) {
        setObjectName(QStringLiteral("corvane.welcome.batchBanner"));
        setCursor(Qt::PointingHandCursor);
        // Must agree with paintEvent(): 10 pixels above the title, 2 between the two lines and 10
        // below the counts. A change of font or gap in one place needs the same change in the
        // other.
        setFixedHeight(20 + QFontMetrics(hubFont(12, QFont::DemiBold)).height() + 2 +
                       QFontMetrics(hubFont(10, QFont::Normal, 0, true)).height());
    }
    QString title() const { return WelcomeRightPane::bannerTitle(queue_ ? queue_->currentProgress() : 0); }
    QString counts() const {
        return queue_ ? WelcomeRightPane::bannerCounts(int(queue_->completed().size()), queue_->total())
                      : QString();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Inset by half the 0.5 pixel pen, so the outline is not cut off at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
        QPainterPath path;
        path.addRoundedRect(box, 10, 10);
        p.fillPath(path, accentAt(0.10));
        p.setPen(QPen(accentAt(0.35), 0.5));
        p.drawPath(path);
        drawSymbol(p, QStringLiteral("cpu"), 16, accent(), QPointF(14, (height() - 16) / 2.0));
        const int left = 14 + 16 + 12;
        const int barWidth = 100;
        // Counted back from the right edge: margin 14, chevron 11, gap 12, bar 100, gap 12. At a
        // width of 400 the text runs from 42 to 251, the bar from 263 to 363 and the chevron from
        // 375 to 386.
        const int right = width() - 14 - 11 - 12 - barWidth - 12;
        const QFont titleFont = hubFont(12, QFont::DemiBold);
        const QFont countFont = hubFont(10, QFont::Normal, 0, true);
        const int titleHeight = QFontMetrics(titleFont).height();
        p.setFont(titleFont);
        p.setPen(white(1));
        p.drawText(QRect(left, 10, right - left, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   elided(title(), titleFont, right - left));
        p.setFont(countFont);
        p.setPen(white(0.6));
        p.drawText(QRect(left, 10 + titleHeight + 2, right - left, QFontMetrics(countFont).height()),
                   Qt::AlignLeft | Qt::AlignVCenter, counts());
        // Clamped so that a value outside 0 to 1 cannot draw the fill beyond its track; 0.25 fills
        // 25 of the 100 pixels.
        const double progress = queue_ ? std::clamp(queue_->currentProgress(), 0.0, 1.0) : 0;
        const QRectF track(width() - 14 - 11 - 12 - barWidth, height() / 2.0 - 2, barWidth, 4);
        QPainterPath trackPath;
        trackPath.addRoundedRect(track, 2, 2);
        p.fillPath(trackPath, white(0.12));
        QPainterPath done;
        done.addRoundedRect(QRectF(track.topLeft(), QSizeF(track.width() * progress, track.height())), 2, 2);
        p.fillPath(done, accent());
        drawSymbol(p, QStringLiteral("chevron.right"), 11, white(0.5),
                   QPointF(width() - 14 - 11, (height() - 11) / 2.0));
    }

  private:
    // Turns null by itself when the queue is destroyed, which is why title(), counts() and
    // paintEvent() test it each time.
    QPointer<BatchAnalysisQueue> queue_;
};

// "REPRENDRE": the focused game, or the newest unfinished recent.
class ResumeCard : public WelcomeButton {
  public:
    ResumeCard(WelcomeModel& model, QWidget* parent)
        : WelcomeButton(model, QStringLiteral("resume"), parent) {
        setObjectName(QStringLiteral("corvane.welcome.resume"));
        // Padding of 14 above and below the 46 pixel icon tile, 74 in all; paintEvent() draws the
        // tile at (14, 14) on that basis.
        setFixedHeight(14 * 2 + 46);
    }
    // One card serves both the focused session and a recent file, so its text is replaced in
    // place. The text is painted by hand, hence the explicit repaint and the accessible name for
    // screen readers.
    void setContent(const QString& title, const QString& subtitle) {
        title_ = title;
        subtitle_ = subtitle;
        setAccessibleName(title);
        update();
    }
    const QString& title() const { return title_; }
    const QString& subtitle() const { return subtitle_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool on = hovered();
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(box, 12, 12);
        QLinearGradient fill(box.topLeft(), box.bottomRight());
        fill.setColorAt(0, accentAt(on ? 0.28 : 0.22));
        fill.setColorAt(1, accentAt(on ? 0.14 : 0.10));
        p.fillPath(path, fill);
        p.setPen(QPen(accentAt(on ? 0.55 : 0.35), 1));
        p.drawPath(path);
        QPainterPath tile;
        tile.addRoundedRect(QRectF(14, 14, 46, 46), 10, 10);
        p.fillPath(tile, accentAt(0.20));
        // Centres the 18 pixel symbol in the 46 pixel tile: (46 - 18) / 2 = 14, added to the
        // tile's own offset of 14.
        drawSymbol(p, QStringLiteral("arrow.uturn.left"), 18, accent(), QPointF(14 + 14, 14 + 14));
        const int left = 14 + 46 + 12;
        const int textWidth = width() - left - 14;
        const QFont caption = hubFont(9, QFont::Bold, 1.6);
        const QFont titleFont = hubFont(14, QFont::DemiBold);
        const QFont subtitleFont = hubFont(11, QFont::Normal);
        const int hc = QFontMetrics(caption).height(), ht = QFontMetrics(titleFont).height(),
                  hs = QFontMetrics(subtitleFont).height();
        // Centres the three lines and their two gaps of 3 as one block. With line heights of 11,
        // 17 and 13 the block is 47 high and starts at (74 - 47) / 2 = 13.
        int y = (height() - (hc + 3 + ht + 3 + hs)) / 2;
        p.setFont(caption);
        p.setPen(white(0.55));
        p.drawText(QRect(left, y, textWidth, hc), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("REPRENDRE"));
        y += hc + 3;
        p.setFont(titleFont);
        p.setPen(white(1));
        p.drawText(QRect(left, y, textWidth, ht), Qt::AlignLeft | Qt::AlignVCenter,
                   elided(title_, titleFont, textWidth));
        y += ht + 3;
        p.setFont(subtitleFont);
        p.setPen(white(0.55));
        p.drawText(QRect(left, y, textWidth, hs), Qt::AlignLeft | Qt::AlignVCenter,
                   elided(subtitle_, subtitleFont, textWidth));
    }

  private:
    QString title_;
    QString subtitle_;
};

// One recent item: its icon, its names, its accuracies and, on hover, a cross.
class RecentRow : public WelcomeButton {
  public:
    RecentRow(WelcomeModel& model, WelcomeRecents::RecentFile file,
              std::optional<WelcomeRecents::AccuracyPair> accuracy, std::function<void()> remove,
              std::function<void()> clearAll, QWidget* parent)
        : WelcomeButton(model, WelcomeRecents::hoverID(file), parent), file_(std::move(file)),
          accuracy_(accuracy), remove_(std::move(remove)), clearAll_(std::move(clearAll)) {
        // The base class is initialised before the members, so hoverID() has read `file` before it
        // is moved into file_. From here on only file_ may be used.
        setObjectName(QStringLiteral("corvane.welcome.recent"));
        setAccessibleName(file_.displayName);
        // The same sum as in paintEvent(): the subtitle brings 1 pixel of gap, and an empty one
        // takes no room. Heights of 15 and 12 give 28 + 12 = 40; a name of 15 alone is raised to
        // the cross's 18, giving 30.
        const int lines = QFontMetrics(nameFont()).height() +
                          (file_.displaySubtitle.isEmpty() ? 0 : 1 + QFontMetrics(subtitleFont()).height());
        setFixedHeight(std::max(lines, 18) + 12);
        cross_ = new QToolButton(this);
        cross_->setObjectName(QStringLiteral("corvane.welcome.recent.remove"));
        cross_->setAutoRaise(true);
        cross_->setCursor(Qt::PointingHandCursor);
        cross_->setIcon(QIcon(
            SymbolIcons::pixmap(QStringLiteral("xmark.circle.fill"), 13, white(0.5), devicePixelRatioF())));
        cross_->setIconSize(QSize(13, 13));
        cross_->setFixedSize(18, 18);
        cross_->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
        cross_->setToolTip(QStringLiteral("Retirer de la liste des récents"));
        // Hidden explicitly, so that showing the row does not show its child too; only the hover
        // handler below brings it out.
        cross_->setVisible(false);
        // The removal rebuilds the list: the row goes once this click is over.
        connect(cross_, &QToolButton::clicked, this, [this] { QTimer::singleShot(0, this, remove_); });
        // Each row hears every change of the hovered card and asks hovered() about itself.
        // paintEvent() makes room for the cross on the same test, so the two must stay together or
        // the text would run under the button.
        connect(&model_, &WelcomeModel::hoveredCardIDChanged, this,
                [this] { cross_->setVisible(hovered()); });
        if (std::holds_alternative<RecentFilesManager::OnlineRecent>(file_.source))
            iconTip_ = QStringLiteral("Partie en ligne — Corvane ira la rechercher sur le réseau");
    }
    const WelcomeRecents::RecentFile& file() const { return file_; }
    // The badge's two figures as plain text, White first, empty when the accuracies are unknown.
    // Accuracies of 91.6 and 84.2 give "92% 84%".
    QString badgeText() const {
        if (!accuracy_)
            return {};
        return figure(accuracy_->white) + ' ' + figure(accuracy_->black);
    }
    QToolButton* cross() const { return cross_; }

  protected:
    bool event(QEvent* e) override {
        // Only the icon explains itself: the tip is set for x below 27, which is the left padding
        // of 8, the icon slot of 14 and half the gap of 10. Elsewhere it is emptied. This has to
        // happen before the base class handles the event, since QWidget reads the tooltip at that
        // point.
        if (e->type() == QEvent::ToolTip && !iconTip_.isEmpty()) {
            auto* help = static_cast<QHelpEvent*>(e);
            setToolTip(help->pos().x() < 8 + 14 + 5 ? iconTip_ : QString());
        }
        return WelcomeButton::event(e);
    }
    void resizeEvent(QResizeEvent* e) override {
        WelcomeButton::resizeEvent(e);
        // The cross is in no layout, so it is placed by hand at each resize: 8 pixels from the
        // right edge and centred vertically.
        cross_->move(width() - 8 - cross_->width(), (height() - cross_->height()) / 2);
    }
    void contextMenuEvent(QContextMenuEvent* event) override {
        // popup() returns at once, so the menu has to live on the heap; it deletes itself when
        // closed. It is also a child of the row, so both actions wait for a zero timer before they
        // start work that discards the row. The timer keeps its own copy of the callback and is
        // bound to the row, so the call is dropped if the row is destroyed first.
        auto* menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("corvane.welcome.recent.menu"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(QStringLiteral("Retirer de la liste"), this,
                        [this] { QTimer::singleShot(0, this, remove_); });
        menu->addSeparator();
        menu->addAction(QStringLiteral("Vider toute la liste"), this,
                        [this] { QTimer::singleShot(0, this, clearAll_); });
        menu->popup(event->globalPos());
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool on = hovered();
        if (on) {
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), 5, 5);
            p.fillPath(path, white(0.06));
        }
        drawSymbol(p, file_.iconName(), 12, white(0.5), QPointF(8 + 1, (height() - 12) / 2.0));
        // The right limit moves left as things claim room: first the cross, then the badge, and
        // the name gets what remains. In a hovered row 300 wide it goes from 292 to 268; a badge
        // of 74 takes it to 194, less a gap of 6 to 188, which leaves 156 pixels of text from x =
        // 32.
        int right = width() - 8;
        if (on)
            right -= cross_->width() + 6;
        if (accuracy_)
            right = drawBadge(p, right) - 6;
        const int left = 8 + 14 + 10;
        const int textWidth = right - left;
        const int hn = QFontMetrics(nameFont()).height();
        // Includes the 1 pixel gap above the subtitle, which is why the text below is drawn at hn
        // + 1 with a height of hs - 1.
        const int hs = file_.displaySubtitle.isEmpty() ? 0 : 1 + QFontMetrics(subtitleFont()).height();
        int y = (height() - hn - hs) / 2;
        p.setFont(nameFont());
        p.setPen(white(0.92));
        p.drawText(QRect(left, y, textWidth, hn), Qt::AlignLeft | Qt::AlignVCenter,
                   elided(file_.displayName, nameFont(), textWidth));
        if (hs) {
            p.setFont(subtitleFont());
            p.setPen(white(0.42));
            p.drawText(QRect(left, y + hn + 1, textWidth, hs - 1), Qt::AlignLeft | Qt::AlignVCenter,
                       elided(file_.displaySubtitle, subtitleFont(), textWidth));
        }
    }

  private:
    // A side that never moved has no figure.
    static QString figure(double accuracy) {
        return GameAccuracy::hasMoves(accuracy) ? QString::asprintf("%.0f%%", accuracy) : QStringLiteral("—");
    }
    static QFont nameFont() { return hubFont(12, QFont::Normal); }
    static QFont subtitleFont() { return hubFont(10, QFont::Normal); }
    // Right-aligned at `right`; returns its left edge.
    int drawBadge(QPainter& p, int right) {
        // Dereferences accuracy_, so it may be called only when that is set, as paintEvent()
        // checks.
        const QFont font = hubFont(10, QFont::Medium, 0, true);
        const QFontMetrics fm(font);
        const QString values[2] = {figure(accuracy_->white), figure(accuracy_->black)};
        const int groups[2] = {5 + 2 + fm.horizontalAdvance(values[0]),
                               5 + 2 + fm.horizontalAdvance(values[1])};
        // Each group is a dot of 5, a gap of 2 and its text, with 6 pixels before, between and
        // after the groups. Texts of 22 and 20 give groups of 29 and 27, and a badge 74 wide.
        const int w = 6 + groups[0] + 6 + groups[1] + 6;
        const int h = fm.height() + 4;
        const QRectF box(right - w, (height() - h) / 2.0, w, h);
        QPainterPath path;
        path.addRoundedRect(box, 4, 4);
        p.fillPath(path, white(0.06));
        double x = box.left() + 6;
        for (int i = 0; i < 2; ++i) {
            p.setPen(Qt::NoPen);
            // The bright dot stands for White and the dim one for Black, in the order of `values`.
            p.setBrush(white(i == 0 ? 0.85 : 0.35));
            p.drawEllipse(QRectF(x, height() / 2.0 - 2.5, 5, 5));
            p.setFont(font);
            p.setPen(white(0.8));
            p.drawText(QRectF(x + 7, box.top(), fm.horizontalAdvance(values[i]) + 1, box.height()),
                       Qt::AlignLeft | Qt::AlignVCenter, values[i]);
            x += groups[i] + 6;
        }
        return int(box.left());
    }

    WelcomeRecents::RecentFile file_;
    std::optional<WelcomeRecents::AccuracyPair> accuracy_;
    // Both callbacks end in a rebuild that discards this row, so they are started through a zero
    // timer and not called directly from a click.
    std::function<void()> remove_;
    std::function<void()> clearAll_;
    QToolButton* cross_ = nullptr;
    QString iconTip_;
};

// Fills itself with a rounded white wash behind the list or its empty state.
class Wash : public QWidget {
  public:
    Wash(double alpha, QWidget* parent) : QWidget(parent), alpha_(alpha) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 10, 10);
        p.fillPath(path, white(alpha_));
    }

  private:
    double alpha_;
};

} // namespace

// ---- Drop zone ----------------------------------------------------------------------------

PGNDropZone::PGNDropZone(QWidget* parent) : KeyButton(parent) {
    setObjectName(QStringLiteral("corvane.welcome.pgnDrop"));
    setAcceptDrops(true);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(text(false));
    setFixedHeight(sizeHint().height());
}

QString PGNDropZone::text(bool targeted) {
    return targeted ? QStringLiteral("Relâcher pour importer")
                    : QStringLiteral("Glisser un PGN ici · ou cliquer pour parcourir");
}

// Measured on the idle text: margins of 14 on both sides, the 16 pixel icon, a gap of 10 and 60
// more for the Ctrl+O hint at the right. The constructor fixes the height from it, while the width
// stays free and the text is elided.
QSize PGNDropZone::sizeHint() const {
    const int h = std::max(QFontMetrics(hubFont(12, QFont::Medium)).height(), 16);
    return {QFontMetrics(hubFont(12, QFont::Medium)).horizontalAdvance(text(false)) + 14 * 2 + 16 + 10 + 60,
            h + 12 * 2};
}

void PGNDropZone::setTargeted(bool targeted) {
    // Repeated calls with the same state stop here, so the signal is emitted only on a real
    // change.
    if (targeted_ == targeted)
        return;
    targeted_ = targeted;
    update();
    emit targetedChanged();
}

bool PGNDropZone::handleDrop(const QList<QUrl>& urls) {
    // The result says whether the drop was taken, not whether a file was opened: a refused folder
    // still gives true, and so does a first URL that is not local, which opens nothing.
    if (urls.isEmpty())
        return false;
    // Only the path travels to the deferred step, by value, because the caller's list may be gone
    // when that step runs.
    const QUrl first = urls.front();
    if (!first.isLocalFile())
        return true;
    // Opening closes the hub, which must outlive the drop event.
    DroppedFiles::afterDrop(this, [this, path = first.toLocalFile()] {
        // The folder test comes first, so a directory gets its own message whatever its name ends
        // in. Without an openFile callback an accepted path is dropped silently.
        if (QFileInfo(path).isDir())
            toastError(DroppedFiles::folderRefusal(path));
        else if (!DroppedFiles::isPGN(path))
            toastError(QString::fromUtf8(DroppedFiles::notPGNMessage));
        else if (openFile)
            openFile(path);
    });
    return true;
}

void PGNDropZone::dragEnterEvent(QDragEnterEvent* event) {
    // Left unaccepted, the drag brings no leave or drop event here, so the highlight may be set
    // only after accepting.
    if (DroppedFiles::localFiles(event->mimeData()).isEmpty())
        return;
    event->acceptProposedAction();
    setTargeted(true);
}

void PGNDropZone::dragLeaveEvent(QDragLeaveEvent*) {
    setTargeted(false);
}

void PGNDropZone::dropEvent(QDropEvent* event) {
    // Qt sends no leave event after a drop, so the highlight has to be cleared here, whatever the
    // outcome.
    setTargeted(false);
    // A remote link beside the files is none of them.
    if (handleDrop(DroppedFiles::localFiles(event->mimeData())))
        event->acceptProposedAction();
}

void PGNDropZone::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The stroke's width, not the widget's, which is why the widget's own is written this->width()
    // below. The box is inset by half of it to keep the whole stroke visible.
    const double width = targeted_ ? 1.5 : 0.8;
    const QRectF box = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    QPainterPath path;
    path.addRoundedRect(box, 8, 8);
    p.fillPath(path, targeted_ ? accentAt(0.15) : white(0.05));
    QPen dash(targeted_ ? accent() : white(0.35), width);
    // Qt measures dash patterns in pen widths, so dividing by the width keeps dashes of 4 pixels
    // and gaps of 3 in both states: at 0.8 the pattern is 5 and 3.75. The flat cap matters too, as
    // the default square cap would lengthen each dash into its gaps.
    dash.setDashPattern({4 / width, 3 / width});
    dash.setCapStyle(Qt::FlatCap);
    dash.setJoinStyle(Qt::MiterJoin);
    dash.setMiterLimit(10);
    p.setPen(dash);
    p.drawPath(path);
    drawSymbol(p, targeted_ ? QStringLiteral("doc.text.fill") : QStringLiteral("doc.text"), 16, white(0.92),
               QPointF(14, (height() - 16) / 2.0));
    const QFont font = hubFont(12, QFont::Medium);
    const QFont hint = hubFont(10, QFont::Medium, 0, true);
    const int hintWidth = QFontMetrics(hint).horizontalAdvance(QStringLiteral("Ctrl+O"));
    const int left = 14 + 16 + 10;
    p.setFont(font);
    p.setPen(white(0.92));
    p.drawText(QRect(left, 0, this->width() - left - 14 - hintWidth - 10, height()),
               Qt::AlignLeft | Qt::AlignVCenter,
               elided(text(targeted_), font, this->width() - left - 14 - hintWidth - 10));
    p.setFont(hint);
    p.setPen(white(0.5));
    p.drawText(QRect(0, 0, this->width() - 14, height()), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("Ctrl+O"));
}

// ---- Pane ---------------------------------------------------------------------------------

WelcomeRightPane::WelcomeRightPane(AppState& appState, Navigator* navigator, WelcomeModel& model,
                                   QWidget* statsCard, QWidget* parent)
    : QWidget(parent), appState_(appState), navigator_(navigator), model_(model) {
    setObjectName(QStringLiteral("corvane.welcome.rightPane"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // May be null; the banner is then still created, so banner() has something to return, and
    // refreshBanner() keeps it hidden.
    BatchAnalysisQueue* queue = appState_.services().batchQueue;
    banner_ = new BatchBanner(queue, this);
    connect(banner_, &QAbstractButton::clicked, this, [this] {
        if (navigator_)
            navigator_->openMainWindow(MainWindowMode::browser(BrowserZone::allGames));
    });
    column->addWidget(banner_);
    if (queue) {
        // The loop works because these signals share one signature; one with other parameters
        // would not compile in this list and needs its own connect().
        for (auto signal : {&BatchAnalysisQueue::pendingChanged, &BatchAnalysisQueue::currentProgressChanged,
                            &BatchAnalysisQueue::completedChanged, &BatchAnalysisQueue::totalChanged})
            connect(queue, signal, this, &WelcomeRightPane::refreshBanner);
    }

    resumeCard_ = new ResumeCard(model_, this);
    column->addWidget(resumeCard_);
    // Without a recap ratingsCard_ stays null, while ratingsSlot_ is always a widget, if only a
    // hidden placeholder. Callers of ratingsCard() have to test it.
    if (EloRecap* recap = appState_.services().eloRecap) {
        ratingsCard_ = new WelcomeRatingsCard(*recap, appState_.services().tooltips, this);
        ratingsSlot_ = ratingsCard_;
        // The ratings follow the accounts as they change, within the recap's freshness.
        if (OnlineAccountsStore* accounts = appState_.services().onlineAccounts)
            connect(accounts, &OnlineAccountsStore::accountsChanged, this, [this] {
                if (EloRecap* recap = appState_.services().eloRecap)
                    recap->refresh(false);
            });
    } else {
        ratingsSlot_ = new QWidget(this);
        ratingsSlot_->hide();
    }
    ratingsSlot_->setObjectName(QStringLiteral("corvane.welcome.ratingsSlot"));
    column->addWidget(ratingsSlot_);
    // Optional. Adding it to the layout makes it a child of this pane, which then owns it.
    if (statsCard)
        column->addWidget(statsCard);

    auto* recents = new QVBoxLayout;
    recents->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(4, 0, 4, 0);
    header->addWidget(
        plainLabel(QStringLiteral("RÉCENTES"), hubFont(10, QFont::Bold, 1.8), white(0.4), this));
    header->addStretch();
    auto* clear = new QPushButton(QStringLiteral("Vider"), this);
    clear->setObjectName(QStringLiteral("corvane.welcome.clearRecents"));
    clear->setFlat(true);
    clear->setCursor(Qt::PointingHandCursor);
    clear->setFont(hubFont(11, QFont::Normal));
    clear->setStyleSheet(
        QStringLiteral("QPushButton { color: rgba(255,255,255,128); border: none; padding: 0 2px; }"
                       "QPushButton:hover { color: rgba(255,255,255,200); }"));
    // clearRecents() hides this very button once the list is empty, so it waits until the click
    // has been handled.
    connect(clear, &QPushButton::clicked, this,
            [this] { QTimer::singleShot(0, this, [this] { clearRecents(); }); });
    clear_ = clear;
    header->addWidget(clear);
    recents->addLayout(header);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("corvane.welcome.recents"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    rowsHolder_ = new Wash(0.04, scroll);
    rows_ = new QVBoxLayout(rowsHolder_);
    rows_->setContentsMargins(6, 6, 6, 6);
    rows_->setSpacing(1);
    // The holder already has its layout here, as QScrollArea requires: a layout added after
    // setWidget() would leave the content invisible.
    scroll->setWidget(rowsHolder_);
    scroll_ = scroll;
    recents->addWidget(scroll, 1);

    emptyState_ = new Wash(0.03, this);
    emptyState_->setObjectName(QStringLiteral("corvane.welcome.recentsEmpty"));
    auto* empty = new QVBoxLayout(emptyState_);
    empty->setSpacing(6);
    empty->addStretch();
    auto* none = plainLabel(QStringLiteral("Aucune partie récente"), hubFont(12, QFont::Medium), white(0.55),
                            emptyState_);
    none->setAlignment(Qt::AlignCenter);
    empty->addWidget(none);
    auto* hint = plainLabel(QStringLiteral("Connectez un compte ou importez un PGN pour commencer."),
                            hubFont(11, QFont::Normal), white(0.32), emptyState_);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    empty->addWidget(hint);
    empty->addStretch();
    // Has the same stretch as the scroll area and takes its place: rebuildRecents() shows one of
    // the two and hides the other.
    recents->addWidget(emptyState_, 1);
    column->addLayout(recents, 1);

    dropZone_ = new PGNDropZone(this);
    dropZone_->openFile = [this](const QString& path) {
        if (navigator_)
            navigator_->openPGNFileFromHub(path);
    };
    connect(dropZone_, &QAbstractButton::clicked, this, [this] {
        if (navigator_)
            navigator_->openPGNFileWithPanel();
    });
    column->addWidget(dropZone_);

    // Rebuilt once a turn of the event loop, and never under a click being handled.
    auto* rebuild = new QTimer(this);
    rebuild->setSingleShot(true);
    rebuild->setInterval(0);
    connect(rebuild, &QTimer::timeout, this, [this] {
        rebuildResume();
        rebuildRecents();
    });
    // Starting a pending timer again only restarts it, so a library change and a new recents
    // version in the same turn lead to one rebuild.
    auto later = [rebuild] { rebuild->start(); };
    connect(&appState_.sessionsStore(), &SessionsStore::focusedSessionIDChanged, this, later);
    connect(&appState_.gameLibrary(), &GameLibrary::gamesChanged, this, later);
    if (queue)
        connect(queue, &BatchAnalysisQueue::statusChanged, this, later);
    if (LibraryAnalysisStatus* status = appState_.services().libraryAnalysisStatus)
        connect(status, &LibraryAnalysisStatus::accuracyByGameIDChanged, this, later);
    // Removing a single row only forgets the entry and raises this version; the list is redrawn
    // through this connection.
    if (navigator_)
        connect(navigator_, &Navigator::recentProjectsVersionChanged, this, later);

    // The first fill is direct, so the pane is complete when the constructor returns. It must come
    // last, because rebuildRecents() uses the clear button, the scroll area, the empty state and
    // the drop zone.
    refreshBanner();
    rebuildResume();
    rebuildRecents();
}

// Truncates instead of rounding, so 0.996 reads 99 % and 100 % does not appear before the work is
// done.
QString WelcomeRightPane::bannerTitle(double progress) {
    return QStringLiteral("Analyse en cours — ") + QString::number(int(std::trunc(progress * 100))) +
           QStringLiteral(" %");
}

QString WelcomeRightPane::bannerCounts(int completed, int total) {
    return groupedNumber(completed) + QStringLiteral(" / ") + countText(total, u"partie", u"parties");
}

void WelcomeRightPane::refreshBanner() {
    const BatchAnalysisQueue* queue = appState_.services().batchQueue;
    // Visibility depends on pending games alone. The repaint is needed because the banner keeps no
    // copy of its figures and reads them from the queue while painting.
    banner_->setVisible(queue && !queue->pending().empty());
    banner_->update();
}

void WelcomeRightPane::rebuildResume() {
    auto* card = static_cast<ResumeCard*>(resumeCard_);
    // The card outlives each rebuild, so its previous click handler has to go first; otherwise a
    // click after three rebuilds would act three times, partly on old files. This cuts every
    // connection from the card to the pane, so any further one must be made again below.
    card->disconnect(this);
    // A focused session wins over the recent files. Only without one is the newest recent
    // considered, and the card hides if that is no unfinished game.
    if (GameSession* session = appState_.sessionsStore().focusedSession()) {
        card->setContent(session->document().title(), QStringLiteral("Partie en cours"));
        connect(card, &QAbstractButton::clicked, this, [this] {
            if (navigator_)
                navigator_->resumeFocusedSession();
        });
        card->show();
        return;
    }
    const auto candidate = WelcomeRecents::resumeCandidate(
        RecentFilesManager::recentFiles(&appState_.gameLibrary()), appState_.gameLibrary().games());
    if (!candidate) {
        card->hide();
        return;
    }
    card->setContent(candidate->displayName, candidate->displaySubtitle);
    // The file is copied into the handler because `candidate` ends with this function.
    connect(card, &QAbstractButton::clicked, this, [this, file = *candidate] {
        if (navigator_)
            navigator_->openRecent(file);
    });
    card->show();
}

QList<QAbstractButton*> WelcomeRightPane::recentRows() const {
    QList<QAbstractButton*> rows;
    // The trailing stretch has no widget; the cast turns its null into null again, so only rows
    // are returned, from top to bottom.
    for (int i = 0; i < rows_->count(); ++i)
        if (auto* row = qobject_cast<QAbstractButton*>(rows_->itemAt(i)->widget()))
            rows << row;
    return rows;
}

void WelcomeRightPane::rebuildRecents() {
    // takeAt() hands over the layout item but not its widget, which remains a child of the holder.
    // The widget is hidden at once so it does not overlap the new rows, and deleted later because
    // its own callback may still be running.
    while (QLayoutItem* item = rows_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const std::vector<WelcomeRecents::RecentFile> files =
        RecentFilesManager::recentFiles(&appState_.gameLibrary());
    const QList<LibraryGame> games = appState_.gameLibrary().games();
    const BatchAnalysisQueue* queue = appState_.services().batchQueue;
    const QHash<QString, WelcomeRecents::AccuracyPair> accuracies =
        queue ? queue->accuracyBySourceID() : QHash<QString, WelcomeRecents::AccuracyPair>{};
    const LibraryAnalysisStatus* status = appState_.services().libraryAnalysisStatus;
    const QHash<QUuid, LibraryAnalysisStatus::Accuracy> stored =
        status ? status->accuracyByGameID() : QHash<QUuid, LibraryAnalysisStatus::Accuracy>{};
    int shown = 0;
    for (const auto& file : files) {
        // Compares before counting: with a limit of 3 and 5 files, rows are made for counts 0, 1
        // and 2 and the loop ends at 3. `shown` is then one more than the rows made, which does no
        // harm as it is only tested against zero.
        if (shown++ == RecentFilesManager::maxEntries)
            break;
        auto* row = new RecentRow(
            model_, file, WelcomeRecents::recentAccuracy(file, games, accuracies, stored),
            [this, file] {
                // The entry goes before the version changes, so whoever reloads on that signal
                // reads the list without it. The lambda owns its copy of `file`, since `files` is
                // local to this rebuild.
                WelcomeRecents::remove(file);
                if (navigator_)
                    navigator_->setRecentProjectsVersion(navigator_->recentProjectsVersion() + 1);
            },
            [this] { clearRecents(); }, rowsHolder_);
        connect(row, &QAbstractButton::clicked, this, [this, file] {
            if (navigator_)
                navigator_->openRecent(file);
        });
        rows_->addWidget(row);
    }
    // Keeps a short list at the top of the holder. The clearing loop above takes it out again, so
    // stretches do not pile up.
    rows_->addStretch();
    // Made anew, the rows would come last to the keyboard: they go back between "Vider" and the drop zone.
    QWidget* previous = clear_;
    for (QAbstractButton* row : recentRows()) {
        QWidget::setTabOrder(previous, row);
        previous = row;
    }
    QWidget::setTabOrder(previous, dropZone_);
    const bool any = shown > 0;
    scroll_->setVisible(any);
    emptyState_->setVisible(!any);
    clear_->setVisible(any);
}

void WelcomeRightPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Every showing of the hub asks; the recap answers from memory while fresh.
    if (EloRecap* recap = appState_.services().eloRecap)
        recap->refresh(false);
}

void WelcomeRightPane::clearRecents() {
    // The lists are emptied first, so both the listeners of the new version and the rebuilds below
    // read them empty. The direct rebuilds bring the pane up to date before returning, even
    // without a navigator; with one, the timer repeats them later to the same result.
    RecentFilesManager::clearAll();
    if (navigator_)
        navigator_->setRecentProjectsVersion(navigator_->recentProjectsVersion() + 1);
    rebuildResume();
    rebuildRecents();
}

} // namespace corvane
