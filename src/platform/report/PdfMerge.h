#pragma once
// Joins PDF files written by Qt's PDF writer into one file with all their pages in order. Long
// reports are written in parts side by side and joined here. Only the plain form that writer
// produces is understood (a classic cross-reference table, no object streams, a catalogue that
// names nothing but its pages); anything else gives an empty result and the caller writes the
// file in one piece instead.

#include <QByteArray>

#include <vector>

namespace report::detail {

QByteArray mergePdfParts(const std::vector<QByteArray> &parts);

} // namespace report::detail
