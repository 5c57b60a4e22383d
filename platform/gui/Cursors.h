#pragma once
// The program's cursor table: small integer identifiers, as the controls
// store them, mapped to screen cursors. 0 is the default arrow.

#include <QCursor>

namespace platform {

inline constexpr int kCursorDefault = 0;

// Installs (or replaces) cursor number `id`.
void InstallCursor(int id, Qt::CursorShape shape);
void InstallCursor(int id, const QCursor& cursor);
bool HasCursor(int id);
// The cursor installed as `id`; the default arrow for an unknown id.
QCursor CursorFromId(int id);

}  // namespace platform
