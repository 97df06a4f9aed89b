#pragma once

#include "app/browser/frame/BatchActionsBar.h"
#include "app/widgets/BrowserDivider.h"

#include <QPointer>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace corvane {

class AppTooltips;

// The frame of the library's full-window browser screens: a top bar (hub
// button, optional back button, title, the caller's two toolbar groups), a
// row with an optional sidebar beside the content, and the batch actions bar
// while rows are selected. It owns no data: every area comes from a builder
// of the caller and every action is a closure. A setter rebuilds only the
// rows that read the input it changes.
class BrowserShellView : public QWidget {
    Q_OBJECT
  public:
    using ViewBuilder = BatchActionsBar::ViewBuilder;

    struct Fields {
        QString title;
        bool showBackButton = false;
        std::function<void()> onBack{};
        ViewBuilder toolbarLeading{};
        ViewBuilder toolbarTrailing{};
        ViewBuilder sidebar{};
        ViewBuilder content{};
        qint64 selectedCount = 0;
        std::function<void()> onClearSelection{};
        ViewBuilder actions{};
        bool showSidebar = false;
    };

    // The hub button belongs to the window layer, which knows the navigator:
    // the caller hands in its builder.
    BrowserShellView(Fields fields, const ViewBuilder& hubButton, AppTooltips* tooltips,
                     QWidget* parent = nullptr);

    const Fields& fields() const { return fields_; }
    void setFields(Fields fields);
    void setTitle(const QString& title);
    void setShowBackButton(bool show);
    void setOnBack(std::function<void()> onBack);
    void setToolbarLeading(ViewBuilder builder);
    void setToolbarTrailing(ViewBuilder builder);
    void setSidebar(ViewBuilder builder);
    void setContent(ViewBuilder builder);
    void setSelectedCount(qint64 count);
    void setOnClearSelection(std::function<void()> onClear);
    void setActions(ViewBuilder builder);
    void setShowSidebar(bool show);

    QWidget* topBar() const { return topBar_; }
    QWidget* hubButton() const { return hub_; }
    // Null while the input leaves the area out.
    QToolButton* backButton() const { return back_; }
    QLabel* titleLabel() const { return title_; }
    QWidget* toolbarLeadingView() const { return leading_; }
    QWidget* toolbarTrailingView() const { return trailing_; }
    QWidget* sidebarView() const { return sidebar_; }
    BrowserDivider* sidebarDivider() const { return sidebarDivider_; }
    // The content's slot, inset from the sidebar; the built view fills it.
    QWidget* contentArea() const { return contentArea_; }
    QWidget* contentView() const { return content_; }
    BatchActionsBar* batchBar() const { return batchBar_; }

  private:
    class TopBar;

    void rebuildTopBar();
    void rebuildSidebar();
    void rebuildContent();
    void rebuildBatchRow();

    Fields fields_;
    QPointer<AppTooltips> tooltips_;
    QVBoxLayout* column_ = nullptr;
    QWidget* topBar_ = nullptr;
    QHBoxLayout* topRow_ = nullptr;
    QWidget* hub_ = nullptr;
    QLabel* title_ = nullptr;
    QPointer<QToolButton> back_;
    QPointer<QWidget> leading_;
    QPointer<QWidget> trailing_;
    QWidget* mainRow_ = nullptr;
    QHBoxLayout* mainLayout_ = nullptr;
    QPointer<QWidget> sidebar_;
    QPointer<BrowserDivider> sidebarDivider_;
    QWidget* contentArea_ = nullptr;
    QPointer<QWidget> content_;
    QPointer<BatchActionsBar> batchBar_;
};

} // namespace corvane
