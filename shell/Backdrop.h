#pragma once
// The main window's background: a picture stretched over the whole area
// behind the child windows, painted by the kit's form fill.

#include "platform/gui/Bitmap.h"

class QMainWindow;

namespace kit {
class TKitFormFill;
}  // namespace kit

namespace shell {

// The picture: deep red lacquer with a soft gloss and faint staff lines.
platform::Bitmap BackdropPicture();

// Places the form fill on `main` (a multiple-document main window whose
// client area already exists): picture style, stretched, the picture above.
// The fill belongs to the window.
kit::TKitFormFill* PlaceBackdrop(QMainWindow& main);

}  // namespace shell
