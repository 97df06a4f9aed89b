#pragma once

class QWidget;

namespace corvane {

// A sheet's header or footer: the surface colour behind a row with the sheets' side margins.
QWidget* sheetBar(QWidget* parent, int vertical);

} // namespace corvane
