#pragma once

#include "app/browser/positionsearch/PositionSearch.h"
#include "app/look/AppTooltip.h"
#include "app/look/PaletteFollower.h"
#include "app/widgets/PanelResizeHandle.h"
#include "core/onlineservices/OnlinePositionGames.h"

#include <QAbstractButton>
#include <QAbstractListModel>
#include <QPointer>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QListView;
class QMenu;
class QPushButton;

namespace corvane {

class AppTooltips;
class BrowserDivider;
class BusyIndicator;

namespace PositionOnlineTexts {
inline const QString title = QStringLiteral("En ligne");
inline const QString sectionTooltip =
    QStringLiteral("Les parties trouvées chez Lichess pour cette position — elles ne sont pas dans votre "
                   "bibliothèque");
inline const QString handleTooltip = QStringLiteral("Glisser pour redimensionner la section");
inline const QString loading = QStringLiteral("Consultation de Lichess…");
inline const QString failed = QStringLiteral("Échec de la connexion à Lichess. Réessayez dans un instant.");
inline const QString empty =
    QStringLiteral("Aucune partie chez les maîtres ni sur Lichess pour cette position.");
// Linux says Ctrl where a Mac would say ⌘: the explorer's own wording.
inline const QString tokenHint =
    QStringLiteral("Configurez un token API Lichess dans les Réglages (Ctrl+,) pour utiliser l'explorateur "
                   "Lichess.\nC'est gratuit et instantané.");
inline const QString connectLichess = QStringLiteral("Connecter Lichess");
inline const QString openTooltip =
    QStringLiteral("Ouvrir cette partie (elle n'entre pas dans votre bibliothèque)");
inline const QString noIdentifierTooltip =
    QStringLiteral("Lichess ne donne pas d'identifiant pour cette partie — son PGN n'est pas récupérable.");
inline const QString openGame = QStringLiteral("Ouvrir cette partie");
inline const QString addToLibrary = QStringLiteral("Ajouter à Mes parties");
} // namespace PositionOnlineTexts

// "Maîtres" or "Lichess".
QString explorerDatabaseLabel(LichessExplorerDB database);

// What the section's content shows for a lookup state.
struct PositionOnlineContent {
    enum class Kind { message, tokenHint, games };
    Kind kind = Kind::message;
    // With `message` only.
    QString message;

    static PositionOnlineContent of(const PositionOnlineState& state);
    friend bool operator==(const PositionOnlineContent&, const PositionOnlineContent&) = default;
};

// "12 parties" once games are listed; none otherwise.
std::optional<QString> positionOnlineCount(const PositionOnlineState& state);

// One row per game, in the answer's order.
class PositionOnlineGamesModel : public QAbstractListModel {
    Q_OBJECT
  public:
    enum Role { databaseRole = Qt::UserRole + 1, speedRole, yearRole, resultRole, fetchableRole };

    using QAbstractListModel::QAbstractListModel;

    void setHits(std::vector<OnlineGameHit> hits);
    const std::vector<OnlineGameHit>& hits() const { return hits_; }
    const OnlineGameHit* hitAt(const QModelIndex& index) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  private:
    std::vector<OnlineGameHit> hits_;
};

// Draws a game row: database, players, speed, year and result. Its hover
// help follows the tooltips' setting.
class PositionOnlineRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    static constexpr int rowHeight = 20;

    explicit PositionOnlineRowDelegate(AppTooltips* tooltips, QObject* parent = nullptr)
        : QStyledItemDelegate(parent), tooltips_(tooltips) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

  private:
    QPointer<AppTooltips> tooltips_;
};

// The clickable header: chevron, globe, "En ligne", the count, the spinner.
class PositionOnlineHeader : public QAbstractButton {
    Q_OBJECT
  public:
    explicit PositionOnlineHeader(QWidget* parent = nullptr);
    void setContent(bool expanded, const PositionOnlineState& state);

    QLabel* chevron() const { return chevron_; }
    QLabel* countLabel() const { return count_; }
    BusyIndicator* spinner() const { return spinner_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void paintSymbols();

    QLabel* chevron_;
    QLabel* globe_;
    QLabel* title_;
    QLabel* count_;
    BusyIndicator* spinner_;
    bool expanded_ = true;
};

// The Lichess games of the searched position, under the games table: a
// resize handle, the header that folds it, and the lookup's content. It
// shows what it is given and tells what the user asks.
class PositionOnlineSection : public QWidget {
    Q_OBJECT
  public:
    static constexpr double defaultHeight = 148;
    static constexpr double minimumHeight = 80;
    static constexpr double maximumHeight = 600;

    explicit PositionOnlineSection(AppTooltips* tooltips, QWidget* parent = nullptr);

    void setState(const PositionOnlineState& state);
    void setExpanded(bool expanded);
    // The stored height, before it is held between the bounds.
    void setStoredHeight(double height);
    // The three at once, laid out once.
    void setInputs(const PositionOnlineState& state, bool expanded, double storedHeight);

    // The content's height: what it needs, at most the stored height held in bounds.
    int contentHeight() const;
    // The right-click menu of a row; none for a game without a PGN source.
    QMenu* rowMenu(const QModelIndex& index, QWidget* parent = nullptr);

    PanelResizeHandle* handle() const { return handle_; }
    BrowserDivider* divider() const { return divider_; }
    PositionOnlineHeader* header() const { return header_; }
    QStackedWidget* content() const { return content_; }
    QLabel* messageLabel() const { return message_; }
    QWidget* tokenHint() const { return tokenHint_; }
    QLabel* tokenHintLabel() const { return tokenText_; }
    QPushButton* connectButton() const { return connect_; }
    QListView* list() const { return list_; }
    PositionOnlineGamesModel* model() const { return model_; }

  signals:
    void expandToggled();
    // The height a drag of the handle gives, as it moves.
    void heightDragged(double height);
    void openRequested(const OnlineGameHit& hit);
    void addRequested(const OnlineGameHit& hit);
    void connectRequested();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void takeState(const PositionOnlineState& state);
    void relayout();
    void recolor();
    int neededHeight() const;

    PaletteFollower palette_;
    PositionOnlineState state_;
    bool expanded_ = true;
    double storedHeight_ = defaultHeight;
    PanelResizeDrag drag_{defaultHeight, minimumHeight, maximumHeight};
    PanelResizeHandle* handle_;
    BrowserDivider* divider_;
    PositionOnlineHeader* header_;
    QStackedWidget* content_;
    QLabel* message_;
    QWidget* tokenHint_;
    QLabel* tokenText_;
    QPushButton* connect_;
    QListView* list_;
    PositionOnlineGamesModel* model_;
};

} // namespace corvane
