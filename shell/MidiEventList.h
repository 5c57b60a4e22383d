#pragma once
// The event container's window, "List of MIDI events": one row per event of
// a container, in the container's order, with its time, channel, status,
// data bytes and text, under a panel whose progress bar follows the filling.
// It is made hidden; showing it lists the current container.

#include <QWidget>
#include <array>
#include <cstdint>
#include <vector>

class QProgressBar;
class QShowEvent;
class QTreeWidget;

namespace engine {
class TMIDI_Container;
}  // namespace engine

namespace shell {

class TMidiEventList : public QWidget {
  Q_OBJECT
 public:
  // The column captions, left to right.
  static constexpr std::array<const char*, 6> kColumns{"Time",   "Channel", "Event",
                                                       "Byte 1", "Byte 2",  "Text"};

  explicit TMidiEventList(QWidget* parent = nullptr);
  ~TMidiEventList() override;

  QTreeWidget* Event_View = nullptr;  // the report-style list
  QWidget* Panel1 = nullptr;          // holds the progress bar
  QProgressBar* Progress = nullptr;

  // Empties the list and fills it with the events of `container`, one row
  // each, letting the window system work after every row. The rows are
  // taken from the container first, so the container may go or change while
  // the list fills; a second call (or closing the window) ends a fill that
  // is still running.
  void show_events(const engine::TMIDI_Container& container);
  // Empties the list.
  void clear();

 protected:
  // Lists the current container, when there is one.
  void showEvent(QShowEvent* event) override;

 private:
  std::uint64_t fill_ = 0;  // the fill in progress; a new one ends the old
};

}  // namespace shell
