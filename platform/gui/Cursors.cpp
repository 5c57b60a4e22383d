#include "platform/gui/Cursors.h"

#include <map>
#include <memory>

namespace platform {

namespace {
// Shapes are kept as QCursor objects created on first use, so that cursors
// can be installed before the application object exists.
struct Entry {
  Qt::CursorShape shape = Qt::ArrowCursor;
  std::unique_ptr<QCursor> cursor;
};
std::map<int, Entry>& Table() {
  static std::map<int, Entry> table;
  return table;
}
}  // namespace

void InstallCursor(int id, Qt::CursorShape shape) {
  Entry& e = Table()[id];
  e.shape = shape;
  e.cursor.reset();
}

void InstallCursor(int id, const QCursor& cursor) {
  Entry& e = Table()[id];
  e.shape = cursor.shape();
  e.cursor = std::make_unique<QCursor>(cursor);
}

bool HasCursor(int id) {
  return id == kCursorDefault || Table().count(id) > 0;
}

QCursor CursorFromId(int id) {
  auto it = Table().find(id);
  if (it == Table().end()) return QCursor(Qt::ArrowCursor);
  if (it->second.cursor) return *it->second.cursor;
  return QCursor(it->second.shape);
}

}  // namespace platform
