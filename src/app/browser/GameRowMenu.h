#pragma once

#include "core/library/UnifiedGameItem.h"

#include <QUrl>

class QMenu;
class QWidget;

namespace corvane {

class AllGamesBrowserView;
class AppState;

// The context menu of a row of the games browser's table, built afresh at
// each request: it acts on the clicked row, or on the whole selection when
// the row is one of several selected. Each action keeps the games of the
// moment it was built.
QMenu* gameRowMenu(AllGamesBrowserView& view, AppState& state, const UnifiedGameItem& clicked,
                   QWidget* parent = nullptr);

// The clipboard emptied, then holding the address as plain text.
void copyGameURL(const QUrl& url);

} // namespace corvane
