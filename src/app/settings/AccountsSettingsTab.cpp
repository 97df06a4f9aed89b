/*
 * Builds the accounts page of the settings: a Lichess sign-in section, a scrolled list of the
 * stored accounts and a row to add one. The store holds the truth. A row's handlers only call it,
 * its accountsChanged signal then refills the model, and the model's reset makes the tab build its
 * rows again. The token takes a second path, from lichessTokenChanged to refreshConnection, which
 * swaps the connected and disconnected widgets. The constructor runs both refreshes once by hand,
 * after the widgets they touch exist. Rename and delete first ask in an alert that doesn't block,
 * and keep the account's id meanwhile.
 */
#include "app/settings/AccountsSettingsTab.h"

#include "app/about/AboutWindow.h"
#include "app/browser/frame/AddAccountPopover.h"
#include "app/look/Alert.h"
#include "app/look/AppTooltip.h"
#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "app/look/TextColor.h"
#include "app/look/Typography.h"
#include "app/settings/SettingsForm.h"
#include "app/state/LichessOAuth.h"
#include "app/state/OnlineAccountsStore.h"
#include "app/widgets/TabOrder.h"
#include "core/onlineservices/OnlineServiceHosts.h"
#include "core/settings/Settings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

// A plain frame paints its line in the foreground colour, so the border colour goes in as a text
// colour.
QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    setTextColor(line, Palette::border.resolve(parent));
    return line;
}

// QLabel guesses rich text by default. Plain text is forced so that a string holding something
// like "<b>" is shown as typed rather than read as markup.
QLabel* plainLabel(const QString& text, QWidget* parent, const QFont& font) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

QLabel* colouredLabel(const QString& text, QWidget* parent, const QFont& font, const AdaptiveColor& colour) {
    QLabel* label = plainLabel(text, parent, font);
    setTextColor(label, colour.resolve(parent));
    return label;
}

QLabel* symbolLabel(const QString& symbol, int size, const AdaptiveColor& tint, QWidget* parent) {
    auto* label = new QLabel(parent);
    setTintedSymbol(label, symbol, size, tint);
    return label;
}

QToolButton* iconButton(const QString& symbol, QWidget* parent) {
    auto* button = new QToolButton(parent);
    setTintedSymbol(button, symbol);
    return button;
}

} // namespace

// The first fill needs no reset signals, since nothing can be attached to the model yet. Later
// changes go through reload(), which applies the same filter; the two loops must stay alike, or
// the list would change its contents at the first store signal.
AccountsListModel::AccountsListModel(OnlineAccountsStore& store, QObject* parent)
    : QAbstractListModel(parent), store_(&store) {
    rows_ = QList<OnlineAccount>();
    for (const OnlineAccount& account : store.accounts())
        if (!account.isEphemeral)
            rows_ << account;
    connect(&store, &OnlineAccountsStore::accountsChanged, this, &AccountsListModel::reload);
}

// The rows change only between beginResetModel and endResetModel, and modelReset goes out at the
// end, so a listener finds the new rows in place. If the store has been destroyed, store_ is null
// and the model ends up empty instead of keeping old accounts.
void AccountsListModel::reload() {
    beginResetModel();
    rows_.clear();
    if (store_)
        for (const OnlineAccount& account : store_->accounts())
            if (!account.isEphemeral)
                rows_ << account;
    endResetModel();
}

// A flat list: a valid parent is one of the rows, and rows have no children.
int AccountsListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

// checkIndex refuses an index that is invalid, out of range, nested or from another model, so
// rows_.at() below gets a row that exists. A refused index and an unknown role both give an empty
// QVariant.
QVariant AccountsListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const OnlineAccount& account = rows_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return account.username;
    case idRole:
        return account.id;
    case platformRole:
        return rawValue(account.platform);
    case activeRole:
        return account.isActive;
    case mineRole:
        return account.isMine;
    case primaryRole:
        return account.isPrimary;
    default:
        return {};
    }
}

// The base class's map is replaced, not extended: Qt's own names such as "display" are absent, and
// the display role goes by "username".
QHash<int, QByteArray> AccountsListModel::roleNames() const {
    return {{Qt::DisplayRole, "username"}, {idRole, "id"},       {platformRole, "platform"},
            {activeRole, "isActive"},      {mineRole, "isMine"}, {primaryRole, "isPrimary"}};
}

// The principal is decided after the account is added, by looking for one with the same platform
// and another id. With two accounts on one platform and none on a second, the first added to the
// second becomes its principal; the next one there finds it and leaves it alone.
bool addAccountFromField(OnlineAccountsStore& store, OnlinePlatform platform, const QString& text) {
    const QString name = text.trimmed();
    if (name.isEmpty())
        return false;
    // The id in the returned account is what tells it from the others in the loop below and what
    // setPrimary is given.
    const OnlineAccount account = store.addAccount(platform, name);
    bool another = false;
    for (const OnlineAccount& other : store.accounts())
        if (other.platform == platform && other.id != account.id)
            another = true;
    if (!another)
        store.setPrimary(account.id);
    return true;
}

// Without a store it returns before any section is made, so the widget pointers and the model stay
// null and their accessors return null. makeLichessSection and the model's constructor both use
// the store directly and rely on this check.
AccountsSettingsTab::AccountsSettingsTab(Services services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    setObjectName(QStringLiteral("corvane.settings.accounts"));
    auto* column = new QVBoxLayout(this);
    // No margins here, so the dividers run from edge to edge; the header, the Lichess section and
    // the add row each set their own.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!services_.accounts)
        return;
    model_ = new AccountsListModel(*services_.accounts, this);

    column->addWidget(makeLichessSection());
    column->addWidget(divider(this));

    auto* header = new QWidget(this);
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(16, 12, 16, 12);
    headerColumn->setSpacing(2);
    headerColumn->addWidget(plainLabel(QStringLiteral("Comptes en ligne"), header, Typography::semibold12()));
    headerColumn->addWidget(
        new SettingsCaption(QStringLiteral("Plusieurs comptes par plateforme (perso, club…). Le principal "
                                           "est utilisé pour orienter le board."),
                            header));
    column->addWidget(header);
    column->addWidget(divider(this));

    // The empty state and the list have the same stretch, and rebuildRows shows exactly one of
    // them, so whichever is visible fills the room between the header and the add row.
    emptyState_ = new QWidget(this);
    auto* empty = new QVBoxLayout(emptyState_);
    empty->addStretch();
    QLabel* emptySymbol =
        symbolLabel(QStringLiteral("person.crop.circle"), 40, Palette::textTertiary, emptyState_);
    emptySymbol->setAlignment(Qt::AlignCenter);
    empty->addWidget(emptySymbol);
    QLabel* emptyTitle = colouredLabel(QStringLiteral("Aucun compte enregistré"), emptyState_,
                                       Typography::regular13(), Palette::textSecondary);
    emptyTitle->setAlignment(Qt::AlignCenter);
    empty->addWidget(emptyTitle);
    QLabel* emptyLine = colouredLabel(QStringLiteral("Ajoutez votre premier compte ci-dessous."), emptyState_,
                                      Typography::regular11(), Palette::textTertiary);
    emptyLine->setAlignment(Qt::AlignCenter);
    empty->addWidget(emptyLine);
    empty->addStretch();
    column->addWidget(emptyState_, 1);

    list_ = new QScrollArea(this);
    list_->setFrameShape(QFrame::NoFrame);
    // The host follows the viewport's width, which lets the rows stretch and a long name shrink
    // instead of the list scrolling sideways early.
    list_->setWidgetResizable(true);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* rowsHost = new QWidget(list_);
    rowsColumn_ = new QVBoxLayout(rowsHost);
    rowsColumn_->setContentsMargins(0, 0, 0, 0);
    rowsColumn_->setSpacing(0);
    // This stretch keeps a few rows at the top rather than spread over the height. It must stay
    // the column's last item, because rebuildRows inserts each row just before it.
    rowsColumn_->addStretch();
    list_->setWidget(rowsHost);
    column->addWidget(list_, 1);

    column->addWidget(divider(this));
    column->addWidget(makeAddRow());

    // Both calls need what was built above: rebuildRows the list, its column and the empty state,
    // refreshConnection the fields of the Lichess section.
    rebuildRows();
    refreshConnection();
    // Listens to the model, not to the store, so the rows are rebuilt only once the model has been
    // refilled. Tied to accountsChanged directly, the result would hang on the order in which the
    // two slots were connected.
    connect(model_, &QAbstractItemModel::modelReset, this, &AccountsSettingsTab::rebuildRows);
    connect(services_.accounts, &OnlineAccountsStore::lichessTokenChanged, this,
            &AccountsSettingsTab::refreshConnection);
}

// Makes the widgets for both states at once; refreshConnection then shows either connectedRow_ or
// disconnectedBlock_. The manual token part below them is there in both states, folded until asked
// for.
QWidget* AccountsSettingsTab::makeLichessSection() {
    auto* section = new QWidget(this);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(symbolLabel(QStringLiteral("lichess-logo"), 14, Palette::textSecondary, section));
    header->addWidget(plainLabel(QStringLiteral("Compte Lichess"), section, Typography::semibold12()));
    header->addStretch();
    connectedSymbol_ = symbolLabel(QStringLiteral("checkmark.circle.fill"), 12, Palette::success, section);
    header->addWidget(connectedSymbol_);
    connected_ =
        colouredLabel(QStringLiteral("Connecté"), section, Typography::regular11(), Palette::success);
    header->addWidget(connected_);
    column->addLayout(header);

    connectedRow_ = new QWidget(section);
    auto* connectedLayout = new QHBoxLayout(connectedRow_);
    connectedLayout->setContentsMargins(0, 0, 0, 0);
    connectedLayout->addWidget(
        new SettingsCaption(
            QStringLiteral("Vous êtes connecté à Lichess. Pour changer de compte, déconnectez-vous "
                           "puis reconnectez-vous avec l'autre compte."),
            connectedRow_),
        1);
    disconnect_ = new QPushButton(QStringLiteral("Se déconnecter"), connectedRow_);
    // In a dialog a push button is auto-default, and Enter in a text field would then press one.
    // This is turned off for the section's buttons so that typing a token and pressing Enter can't
    // disconnect the account.
    disconnect_->setAutoDefault(false);
    setTextColor(disconnect_, Palette::danger.resolve(this));
    connectedLayout->addWidget(disconnect_);
    column->addWidget(connectedRow_);

    disconnectedBlock_ = new QWidget(section);
    auto* disconnectedColumn = new QVBoxLayout(disconnectedBlock_);
    disconnectedColumn->setContentsMargins(0, 0, 0, 0);
    connect_ = new QPushButton(QStringLiteral("Connecter mon compte Lichess"), disconnectedBlock_);
    setTintedSymbol(connect_, QStringLiteral("link"));
    connect_->setAutoDefault(false);
    connect_->setDefault(false);
    connect_->setFont(Typography::medium13());
    // Maximum keeps the button at its size hint; otherwise the column would let it grow to the
    // full width.
    connect_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    disconnectedColumn->addWidget(connect_);
    disconnectedColumn->addWidget(new SettingsCaption(
        QStringLiteral(
            "Ouvre Lichess dans votre navigateur pour autoriser Corvane (scope : study:read, pour lire vos "
            "études privées). Le token revient automatiquement."),
        disconnectedBlock_));
    column->addWidget(disconnectedBlock_);

    expert_ = new QToolButton(section);
    expert_->setText(QStringLiteral("Mode expert : coller un token manuel"));
    expert_->setCheckable(true);
    expert_->setAutoRaise(true);
    // A tool button shows only its icon by default, and the arrow takes the icon's place, so this
    // style is needed to show the arrow and the text together.
    expert_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    expert_->setArrowType(Qt::RightArrow);
    expert_->setFont(Typography::regular11());
    column->addWidget(expert_);

    expertBody_ = new QWidget(section);
    auto* expertColumn = new QVBoxLayout(expertBody_);
    expertColumn->setContentsMargins(0, 0, 0, 0);
    // Starts with the stored token, hidden by the password echo set next. The text is given before
    // textChanged is connected, so refreshConnection isn't run while the section is still half
    // built.
    token_ = new QLineEdit(services_.accounts->lichessToken(), expertBody_);
    token_->setEchoMode(QLineEdit::Password);
    token_->setPlaceholderText(QStringLiteral("Collez ici un token Lichess existant"));
    token_->setAccessibleName(QStringLiteral("Jeton Lichess"));
    expertColumn->addWidget(token_);
    auto* tokenRow = new QHBoxLayout;
    saveToken_ = new QPushButton(QStringLiteral("Enregistrer"), expertBody_);
    saveToken_->setAutoDefault(false);
    tokenRow->addWidget(saveToken_);
    clearToken_ = new QPushButton(QStringLiteral("Effacer"), expertBody_);
    clearToken_->setAutoDefault(false);
    setTextColor(clearToken_, Palette::danger.resolve(this));
    tokenRow->addWidget(clearToken_);
    tokenRow->addStretch();
    tokenPage_ = new QPushButton(QStringLiteral("Générer un token sur Lichess"), expertBody_);
    tokenPage_->setFlat(true);
    tokenPage_->setAutoDefault(false);
    tokenPage_->setCursor(Qt::PointingHandCursor);
    tokenPage_->setFont(Typography::regular11());
    setTextColor(tokenPage_, Palette::accent.resolve(this));
    tokenRow->addWidget(tokenPage_);
    expertColumn->addLayout(tokenRow);
    QLabel* note = colouredLabel(
        QStringLiteral(
            "L'explorateur d'ouvertures se contente d'un token créé sans aucun scope. Pour importer vos "
            "études PRIVÉES, cochez study:read — sans lui, Lichess refuse de les livrer."),
        expertBody_, Typography::sized(10, QFont::Normal), Palette::textTertiary);
    note->setWordWrap(true);
    expertColumn->addWidget(note);
    // toggled fires only on a change, so the folded state is set by hand to match the button,
    // which starts unchecked with its arrow to the right.
    expertBody_->setVisible(false);
    column->addWidget(expertBody_);

    connect(expert_, &QToolButton::toggled, this, [this](bool open) {
        expert_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        expertBody_->setVisible(open);
    });
    connect(connect_, &QPushButton::clicked, this, &AccountsSettingsTab::connectLichess);
    connect(disconnect_, &QPushButton::clicked, this, &AccountsSettingsTab::disconnectLichess);
    connect(saveToken_, &QPushButton::clicked, this, &AccountsSettingsTab::saveManualToken);
    connect(clearToken_, &QPushButton::clicked, this, &AccountsSettingsTab::clearManualToken);
    // Each edit compares the field with the stored token again, which turns the save button on or
    // off while typing.
    connect(token_, &QLineEdit::textChanged, this, &AccountsSettingsTab::refreshConnection);
    connect(tokenPage_, &QPushButton::clicked, this, [this] {
        // The host is worked out at each click, so a change made in the settings since the tab was
        // built is followed. Without settings the default Lichess site is used.
        const QUrl site = services_.settings ? baseURL(OnlineHost::lichessSite, *services_.settings)
                                             : defaultBaseURL(OnlineHost::lichessSite);
        open(serviceURL(site, QStringLiteral("/account/oauth/token")));
    });
    return section;
}

QWidget* AccountsSettingsTab::makeAddRow() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 12, 16, 12);
    const PlatformPicker picker =
        platformPickerRow(QStringLiteral("corvane.settings.accounts.platform"), row);
    // Only the group is kept: addAccount reads the chosen platform from its checked id.
    platform_ = picker.group;
    picker.row->setFixedWidth(180);
    layout->addWidget(picker.row);
    username_ = new QLineEdit(row);
    username_->setPlaceholderText(QStringLiteral("Pseudo"));
    username_->setAccessibleName(QStringLiteral("Pseudo du compte à ajouter"));
    layout->addWidget(username_, 1);
    add_ = new QPushButton(QStringLiteral("Ajouter"), row);
    add_->setAutoDefault(false);
    // A shortcut on a disabled button does nothing, so Ctrl+Return is ignored too while the name
    // is blank.
    add_->setShortcut(QKeySequence(QStringLiteral("Ctrl+Return")));
    add_->setEnabled(false);
    layout->addWidget(add_);
    // The same test as in addAccountFromField: spaces alone leave the button off. It also turns
    // the button off again when addAccount clears the field.
    connect(username_, &QLineEdit::textChanged, this,
            [this](const QString& text) { add_->setEnabled(!text.trimmed().isEmpty()); });
    // Enter reaches addAccount even while the button is disabled; the blank name is then refused
    // by addAccountFromField.
    connect(username_, &QLineEdit::returnPressed, this, &AccountsSettingsTab::addAccount);
    connect(add_, &QPushButton::clicked, this, &AccountsSettingsTab::addAccount);
    return row;
}

// Throws away every row and makes new ones from the model, so no row is ever updated in place.
// Anything kept only in a row's widgets, such as keyboard focus, doesn't survive a change of the
// accounts, and pointers taken from rows() are stale after it.
void AccountsSettingsTab::rebuildRows() {
    // A row's own button may be what changed the accounts: it goes once its click is over.
    for (Row& row : rows_) {
        // Deletion waits for the event loop, so the old row is taken out of the layout and hidden
        // now; otherwise it would show beside its replacement until then.
        rowsColumn_->removeWidget(row.widget);
        row.widget->hide();
        row.widget->deleteLater();
    }
    rows_.clear();
    const bool anyStored = services_.accounts && !services_.accounts->accounts().isEmpty();
    emptyState_->setVisible(!anyStored);
    list_->setVisible(anyStored);
    QWidget* host = list_->widget();
    for (int i = 0; i < model_->rowCount(); ++i) {
        const OnlineAccount account = model_->account(i);
        const QString platformName = displayName(account.platform);
        Row row;
        row.id = account.id;
        row.widget = new QWidget(host);
        auto* outer = new QVBoxLayout(row.widget);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->setSpacing(0);
        auto* line = new QHBoxLayout;
        line->setContentsMargins(16, 8, 16, 8);
        line->setSpacing(10);

        auto* active = new QCheckBox(row.widget);
        active->setChecked(account.isActive);
        active->setAccessibleName(QStringLiteral("Actif"));
        row.activeSwitch = active;
        line->addWidget(active);
        QLabel* globe = symbolLabel(QStringLiteral("globe"), 14, Palette::textSecondary, row.widget);
        globe->setFixedWidth(18);
        line->addWidget(globe);

        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* first = new QHBoxLayout;
        first->setSpacing(4);
        // A long pseudo gives way to the row's buttons, cut with "…".
        row.name = new ElidedText(1, row.widget);
        row.name->setFont(Typography::monoSemibold13());
        row.name->setText(account.username);
        row.name->setToolTip(account.username);
        row.name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        first->addWidget(row.name);
        // Made for every row and hidden when the account isn't the principal, so Row::star is
        // never null.
        row.star = symbolLabel(QStringLiteral("star.fill"), 11, Palette::accent, row.widget);
        giveTooltip(services_.tooltips, row.star, QStringLiteral("Compte principal"));
        row.star->setVisible(account.isPrimary);
        first->addWidget(row.star);
        first->addStretch();
        texts->addLayout(first);
        row.platformLine =
            colouredLabel(account.isMine ? platformName : platformName + QStringLiteral(" · suivi"),
                          row.widget, Typography::regular11(), Palette::textSecondary);
        texts->addWidget(row.platformLine);
        line->addLayout(texts, 1);

        auto* mine = new QCheckBox(QStringLiteral("Inclure dans mes stats"), row.widget);
        mine->setChecked(account.isMine);
        mine->setFont(Typography::regular11());
        setTextColor(mine, Palette::textSecondary.resolve(this));
        giveTooltip(services_.tooltips, mine,
                    QStringLiteral(
                        "Décocher si vous suivez ce compte sans qu'il soit le vôtre (joueur étudié, compte "
                        "partagé). Les parties restent importées mais ne comptent pas dans vos statistiques "
                        "personnelles."));
        row.mineBox = mine;
        line->addWidget(mine);

        row.primaryButton = new QPushButton(account.isPrimary ? QStringLiteral("Principal")
                                                              : QStringLiteral("Définir principal"),
                                            row.widget);
        setTintedSymbol(row.primaryButton, QStringLiteral("star.fill"));
        row.primaryButton->setAutoDefault(false);
        // The principal's own button is disabled, and its text then serves as a mark of the state.
        row.primaryButton->setEnabled(!account.isPrimary);
        // As wide for either text, so the columns before it stand where the other rows' do.
        int primaryWidth = 0;
        // Each text is tried on the real button, so its font, icon and style count in the size
        // hint, and the shown text is put back after. With hints of 90 and 140, every row's button
        // gets a minimum width of 140.
        for (const QString& text : {QStringLiteral("Principal"), QStringLiteral("Définir principal")}) {
            const QString shown = row.primaryButton->text();
            row.primaryButton->setText(text);
            primaryWidth = std::max(primaryWidth, row.primaryButton->sizeHint().width());
            row.primaryButton->setText(shown);
        }
        row.primaryButton->setMinimumWidth(primaryWidth);
        giveTooltip(services_.tooltips, row.primaryButton,
                    (account.isPrimary ? QStringLiteral("Déjà le compte principal pour ")
                                       : QStringLiteral("Définir comme principal pour ")) +
                        platformName);
        line->addWidget(row.primaryButton);
        row.renameButton = iconButton(QStringLiteral("pencil"), row.widget);
        giveTooltip(services_.tooltips, row.renameButton, QStringLiteral("Renommer"));
        line->addWidget(row.renameButton);
        row.deleteButton = iconButton(QStringLiteral("trash"), row.widget);
        giveTooltip(services_.tooltips, row.deleteButton, QStringLiteral("Supprimer"));
        // The button has only an icon; the user name in its accessible name lets a screen reader
        // tell one row's button from another's.
        row.deleteButton->setAccessibleName(QStringLiteral("Supprimer le compte ") + account.username);
        line->addWidget(row.deleteButton);
        outer->addLayout(line);
        outer->addWidget(divider(row.widget));

        // The handlers hold the id, not the row's number or the account: the local copy ends with
        // this pass of the loop, and the row's place may change, while the id still names the same
        // account in the store.
        const QUuid id = account.id;
        OnlineAccountsStore* store = services_.accounts;
        // clicked comes from the user and not from setChecked, so filling in the boxes above never
        // writes back to the store.
        connect(active, &QCheckBox::clicked, this, [store, id](bool on) { store->setActive(id, on); });
        connect(mine, &QCheckBox::clicked, this, [store, id](bool on) { store->setMine(id, on); });
        connect(row.primaryButton, &QPushButton::clicked, this, [store, id] { store->setPrimary(id); });
        connect(row.renameButton, &QToolButton::clicked, this, [this, id] { renameAccountPrompt(id); });
        connect(row.deleteButton, &QToolButton::clicked, this, [this, id] { deleteAccountPrompt(id); });

        // The last item is the stretch, so count() - 1 puts the row after the earlier ones and
        // before it: with two rows the count is 3 and the third goes in at 2.
        rowsColumn_->insertWidget(rowsColumn_->count() - 1, row.widget);
        rows_.push_back(row);
    }
    // Rows made after the add row would come after it under Tab: they follow the list instead.
    std::vector<QWidget*> controls;
    // Within a row, Tab goes in the order the controls stand on the line, from left to right. A
    // control added to the row must be added here as well.
    for (const Row& row : rows_)
        controls.insert(controls.end(), {row.activeSwitch, row.mineBox, row.primaryButton, row.renameButton,
                                         row.deleteButton});
    chainTabOrder(list_, controls);
}

// What is shown depends on the stored token alone, not on which button was pressed, so a token
// that comes from the browser and one pasted by hand lead to the same state.
void AccountsSettingsTab::refreshConnection() {
    if (!services_.accounts)
        return;
    const QString stored = services_.accounts->lichessToken();
    const bool connected = !stored.isEmpty();
    connected_->setVisible(connected);
    connectedSymbol_->setVisible(connected);
    connectedRow_->setVisible(connected);
    disconnectedBlock_->setVisible(!connected);
    clearToken_->setVisible(connected);
    // Saving is offered only when it would change something. With "abc" stored, " abc " leaves the
    // button off and "abcd" turns it on; with nothing stored, an empty field leaves it off.
    saveToken_->setEnabled(token_->text().trimmed() != stored);
}

// The tab's own opener is used when one was given, and the desktop's otherwise. Only when that one
// reports failure does the alert appear, and it is then what prompt() returns.
void AccountsSettingsTab::open(const QUrl& url) {
    if (services_.openURL ? services_.openURL(url) : openInWorkspace(url))
        return;
    prompt_ = sayNotOpened(this, url, QStringLiteral("corvane.settings.accounts.noBrowser"));
}

void AccountsSettingsTab::addAccount() {
    if (!services_.accounts)
        return;
    // The picker's button ids are taken as OnlinePlatform values, so the two must stay in step.
    const auto platform = OnlinePlatform(platform_->checkedId());
    // The field is cleared only after an account was added; a refused entry stays as typed.
    if (addAccountFromField(*services_.accounts, platform, username_->text()))
        username_->clear();
}

// Finds the account again by its id, and does nothing if it has gone since the row was made. The
// loop is left as soon as the alert is open, since open() returns at once and doesn't wait for the
// answer.
void AccountsSettingsTab::renameAccountPrompt(const QUuid& id) {
    OnlineAccountsStore* store = services_.accounts;
    if (!store)
        return;
    for (const OnlineAccount& account : store->accounts()) {
        if (account.id != id)
            continue;
        prompt_ = makeAlert(this, QStringLiteral("corvane.settings.accounts.rename"),
                            QStringLiteral("Renommer le compte"), displayName(account.platform));
        prompt_->setIcon(QMessageBox::Information);
        QPushButton* ok = prompt_->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        prompt_->addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole);
        prompt_->setDefaultButton(ok);
        QLineEdit* field = addAlertField(prompt_, QStringLiteral("corvane.settings.accounts.renameField"),
                                         account.username, {240, 22});
        field->setPlaceholderText(QStringLiteral("Pseudo"));
        // The name is read at the click, then trimmed. A blank one closes the alert and leaves the
        // account as it was.
        connect(ok, &QPushButton::clicked, this, [store, id, field] {
            const QString name = field->text().trimmed();
            if (!name.isEmpty())
                store->renameAccount(id, name);
        });
        prompt_->open();
        return;
    }
}

// Nothing is removed until "Supprimer" is clicked; "Annuler" has no handler, so it only closes the
// alert. As with renaming, an unknown id opens nothing.
void AccountsSettingsTab::deleteAccountPrompt(const QUuid& id) {
    OnlineAccountsStore* store = services_.accounts;
    if (!store)
        return;
    for (const OnlineAccount& account : store->accounts()) {
        if (account.id != id)
            continue;
        // Both values go into a single arg() call, which fills the markers in one pass. With two
        // chained calls, a user name containing "%2" would have the platform's name put inside it.
        prompt_ = makeAlert(
            this, QStringLiteral("corvane.settings.accounts.delete"), QStringLiteral("Supprimer le compte ?"),
            QStringLiteral("« %1 » (%2) sera retiré. Les parties déjà importées dans Mes parties ne "
                           "sont pas affectées.")
                .arg(account.username, displayName(account.platform)));
        QPushButton* remove = prompt_->addButton(QStringLiteral("Supprimer"), QMessageBox::DestructiveRole);
        prompt_->addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole);
        connect(remove, &QPushButton::clicked, this, [store, id] { store->removeAccount(id); });
        prompt_->open();
        return;
    }
}

// Only sends the user to the authorization page. No state changes here: the tab shows the
// connection when the store signals a new token.
void AccountsSettingsTab::connectLichess() {
    if (services_.oauth)
        open(services_.oauth->authorizationURL());
}

void AccountsSettingsTab::disconnectLichess() {
    // "Connecté" stays until the service has been asked to forget the token.
    if (services_.oauth)
        services_.oauth->revoke();
    else if (services_.accounts)
        services_.accounts->saveLichessToken(QString());
    // Emptying a field that held text emits textChanged, which runs refreshConnection, so the save
    // button is worked out again too.
    token_->clear();
}

void AccountsSettingsTab::saveManualToken() {
    if (services_.accounts)
        services_.accounts->saveLichessToken(token_->text());
    // Saving leaves the field's text as it is, so textChanged doesn't fire; this direct call
    // brings the buttons up to date.
    refreshConnection();
}

// Forgets the token in the store without calling the OAuth service, unlike disconnectLichess,
// which asks it to revoke when there is one.
void AccountsSettingsTab::clearManualToken() {
    if (services_.accounts)
        services_.accounts->saveLichessToken(QString());
    token_->clear();
}

} // namespace corvane
