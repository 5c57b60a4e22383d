// The kit's resource containers: item records, container streams and files,
// change links, the image strip's growth, drawing and storage, and the
// image-list answers.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kit/KitCont.h"
#include "kit/KitStreamBmp.h"
#include "platform/gui/Canvas.h"
#include "tests/support/TestSupport.h"

using namespace kit;
using Bytes = std::vector<std::uint8_t>;
using platform::Colour;
namespace colors = platform::colors;

namespace {

// Runs f and hands back the text of the std::exception it threw. A call that should have been
// refused but went through gives "(no error)", so the comparison in the test fails with readable
// text. An exception of another kind is not caught here and goes on to the test framework.
std::string Message(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

Bitmap Filled(int w, int h, Colour c) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.setPixel(x, y, c);
  return b;
}

}  // namespace

TEST(KitContainer, ChangeLinksRunInOrderThenOnChange) {
  TKitStringList list;
  std::vector<std::string> calls;
  // The links are declared after the list, so they are destroyed before it. That order matters
  // because a link unregisters itself on destruction, and b is still registered when the test
  // ends.
  TKitChangeLink a, b;
  a.OnChange = [&](TKitChangeLink&) { calls.push_back("a"); };
  b.OnChange = [&](TKitChangeLink&) { calls.push_back("b"); };
  list.OnChange = [&](TKitCustomComponent&) { calls.push_back("list"); };
  list.RegisterChanges(a);
  list.RegisterChanges(b);
  EXPECT_EQ(a.Sender(), &list);
  list.Add();
  // One Add() makes one round of calls: the links in the order they were registered, then the
  // list's own OnChange as the last.
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "list"}));
  {
    TKitChangeLink gone;
    list.RegisterChanges(gone);
  }  // a destroyed link unregisters itself
  list.UnRegisterChanges(a);
  EXPECT_EQ(a.Sender(), nullptr);
  // Emptied so that the next comparison sees just the calls made by Clear().
  calls.clear();
  list.Clear();
  EXPECT_EQ(calls, (std::vector<std::string>{"b", "list"}));
}

TEST(KitContainer, RecordsOfEmptyAndFullItems) {
  TKitBitmapListItem empty;
  KitMemoryStream s;
  empty.WriteData(s);
  // With no picture, ident or description the whole record is a single flag byte of 0.
  EXPECT_EQ(s.Bytes(), Bytes{0x00});
  empty.SetDescription("logo");
  empty.SetPixelFormat(TKitSavePixelFormat::spf4bit);
  KitMemoryStream d;
  empty.WriteData(d);
  EXPECT_EQ(d.Bytes(), (Bytes{0x22, 4, 'l', 'o', 'g', 'o'}))
      << "flag byte without bit 3, then the description";
  // Writing leaves the position behind the last byte, so the stream has to be rewound before the
  // record can be read back.
  d.SetPosition(0);
  TKitBitmapListItem back;
  back.ReadData(d);
  EXPECT_TRUE(back.Empty());
  EXPECT_EQ(back.Description(), "logo");
  EXPECT_EQ(back.PixelFormat(), TKitSavePixelFormat::spf4bit);

  TKitBitmapListItem full;
  full.SetBitmap(Filled(3, 2, colors::Red));
  full.SetIdent(300);
  full.SetCompressed(true);
  KitMemoryStream f;
  full.WriteData(f);
  // 0x0D has bits 0, 2 and 3 set, and bit 3 tells that a picture follows. The next four bytes are
  // the ident, low byte first: 300 = 0x012C is stored as 2C 01 00 00.
  EXPECT_EQ(Bytes(f.Bytes().begin(), f.Bytes().begin() + 5), (Bytes{0x0D, 0x2C, 0x01, 0, 0}));
  f.SetPosition(0);
  // Reads into the item that already holds the first record, so the values of the new record must
  // replace those left from the old one.
  back.ReadData(f);
  EXPECT_EQ(back.Ident(), 300);
  EXPECT_TRUE(back.Compressed());
  // The & 0xFFFFFF drops the top byte of the pixel, so just the three colour bytes are compared.
  EXPECT_EQ(back.StoredBitmap().pixel(2, 1) & 0xFFFFFF, colors::Red);
}

TEST(KitContainer, StringAndWaveListsRoundTripWithAndWithoutIndex) {
  TKitStringList list;
  list.SetDefaultCompressed(true);
  // The three texts give three kinds of record: strings stored plainly, an item with no strings at
  // all, and strings stored compressed.
  for (const char* text : {"alpha", "", "gamma"}) {
    auto item = list.NewItem();
    auto& s = static_cast<TKitStringListItem&>(*item);
    s.SetDescription(text);
    if (*text) s.SetItems({text, "line two"});
    // Set explicitly on all three items because the list's default is true. "gamma" is the one
    // that starts with 'g', so it alone ends up compressed.
    s.SetCompressed(*text == 'g');
    list.Add(std::move(item));
  }
  // The same flag goes to WriteData and ReadData. The stream is read with the layout it was
  // written in, once without an index and once with it.
  for (bool index : {false, true}) {
    KitMemoryStream s;
    list.WriteData(s, index);
    s.SetPosition(0);
    TKitStringList back;
    back.ReadData(s, index);
    ASSERT_EQ(back.Count(), 3);
    EXPECT_EQ(back.Item(0)->Items(), (std::vector<std::string>{"alpha", "line two"}));
    EXPECT_TRUE(back.Item(1)->Empty());
    EXPECT_TRUE(back.Item(2)->Compressed());
    EXPECT_EQ(back.Item(2)->Items()[0], "gamma");
    // The list index is the item's position in the list it was read into, and the empty item in
    // the middle keeps its place.
    EXPECT_EQ(back.Item(1)->ListIndex(), 1);
  }
  TKitStringList copy;
  copy.Assign(list);
  EXPECT_EQ(copy.Count(), 3);
  EXPECT_TRUE(copy.DefaultCompressed());
  EXPECT_EQ(copy.Item(2)->Items()[1], "line two");
  TKitWaveList waves;
  // Assign takes a list of the same kind. A wave list given to a string list raises an error
  // instead of being converted.
  EXPECT_THROW(copy.Assign(waves), EKitError);
  // Three items make 0 to 2 the valid indexes, so 3 is the first one past the end.
  EXPECT_THROW(list.GetItem(3), EListError);
  EXPECT_THROW(list.GetItem(-1), EListError);
}

TEST(KitContainer, ContainerFilesAndTheirReaders) {
  testsupport::TempDir dir;
  const std::string file = (dir / "pics.bml").string();
  TKitBitmapList list;
  for (Colour c : {colors::Red, colors::Blue}) {
    auto item = list.NewItem();
    static_cast<TKitBitmapListItem&>(*item).SetBitmap(Filled(2, 2, c));
    list.Add(std::move(item));
  }
  {
    // The inner block closes the stream at its end. The file is opened again by name below, so the
    // writer has to be finished with it first.
    KitFileStream out(file, KitFileStream::Mode::Create);
    list.SaveToContainerFile(out);
  }
  std::int32_t count = 0;
  std::vector<std::int64_t> offsets;
  // Besides the kind of list, the call fills in the number of items and the position of each
  // record. The offsets are needed again further down to read single items from an open stream.
  EXPECT_EQ(KitListGetFileType(file, count, &offsets), TKitListItemClassType::icBitmap);
  EXPECT_EQ(count, 2);
  Bitmap b;
  KitBMLGetItem(file, 1, b);
  EXPECT_EQ(b.pixel(0, 0) & 0xFFFFFF, colors::Blue);

  // The file holds bitmaps, so asking it for a string list item is refused even though index 0
  // exists.
  TKitStringListItem wrongKind;
  EXPECT_EQ(Message([&] {
              KitListGetItemFromFile(file, TKitListItemClassType::icStringList, nullptr, wrongKind, 0);
            }),
            "Cannot open file %s: " + file);
  EXPECT_THROW(KitBMLGetItem(file, 2, b), EListError);

  KitFileStream in(file, KitFileStream::Mode::Read);
  TKitBitmapListItem first;
  // Without offsets the function does not search for the record and answers false. With them it
  // can go straight to item 0, whatever the stream position was before.
  EXPECT_FALSE(KitListGetItemFromStream(in, nullptr, 0, first));
  EXPECT_TRUE(KitListGetItemFromStream(in, &offsets, 0, first));
  EXPECT_EQ(first.StoredBitmap().pixel(1, 1) & 0xFFFFFF, colors::Red);
  // 1 << 20 is 1048576, far past the end of a file with two pictures of 2 x 2 pixels, so reading
  // there ends in a stream error.
  std::vector<std::int64_t> outside = {1 << 20};
  EXPECT_THROW(KitListGetItemFromStream(in, &outside, 0, first), EKitStreamError);
}

TEST(KitContainer, BitmapItemsFetchTheirPictureFromTheSource) {
  testsupport::TempDir dir;
  // A picture file beside the named container: "pic" + ident + ".bmp".
  const Bytes image = KitBmpDIBImage(Filled(4, 3, colors::Lime), 0);
  testsupport::WriteBytes(dir / "pic5.bmp", image);
  TKitBitmapList list;
  list.SetSource(TKitContainerSource::sdPath);
  list.SetFilePrefix(TKitPathPrefix::ppFixed);
  // This file is never written by the test. Its path supplies the folder in which the picture file
  // for an ident is looked up.
  list.SetFileName((dir / "pictures.bml").string());
  list.Add();
  list.Item(0)->SetIdent(5);
  // The item has an ident but no stored bitmap, so the width of 4 can come from nowhere but
  // pic5.bmp.
  EXPECT_EQ(list.Dimensions(0, 0), 4);
  EXPECT_EQ(list.GetColorAtPoint({1, 1}, 0, 0), colors::Lime);

  TKitBitmapList modules;
  modules.SetSource(TKitContainerSource::sdLibResource);
  modules.SetFileName((dir / "pic5.bmp").string());
  modules.Add();
  EXPECT_EQ(modules.ItemCount(0), 0) << "no picture is taken from a program module";
  // The file holds the bytes returned by KitBmpDIBImage, and loading it directly gives no picture
  // although the list above took one from the same file.
  EXPECT_FALSE(KitBmpLoadFromFile((dir / "pic5.bmp").string()));
}

TEST(KitContainer, ImageListAnswersOutOfRange) {
  TKitBitmapList bitmaps;
  TKitImageList images;
  EXPECT_EQ(bitmaps.ItemCount(0), 0);
  // The two kinds of list differ for an index past the end: a bitmap list counts 0 images there,
  // an image list answers -1.
  EXPECT_EQ(images.ItemCount(0), -1);
  EXPECT_EQ(images.Dimensions(3, 0), 0);
  EXPECT_EQ(images.TransparentColor(0, 0), 0xFFFFFFu);
  // White is the answer when there is no pixel to look at, so a caller cannot tell it from a pixel
  // that really is white.
  EXPECT_EQ(bitmaps.GetColorAtPoint({0, 0}, 0, 0), 0xFFFFFFu);
  EXPECT_FALSE(images.IsValidItem(0, 0));
  EXPECT_THROW(images.ItemCount(-1), EListError) << "a negative list index is the list's index error";
}

TEST(KitContainer, GlobalIdents) {
  EXPECT_EQ(KitWriteGlobalIdent(&KitContainer().BitmapList()), "KITBML30");
  EXPECT_EQ(KitWriteGlobalIdent(&KitContainer().ImageList()), "KITIML30");
  // A list made by the caller has no global name. It gets an empty string, while the container's
  // shared lists are known by theirs in both directions.
  TKitImageList own;
  EXPECT_EQ(KitWriteGlobalIdent(&own), "");
  EXPECT_FALSE(KitIsGlobalIdent(&own));
  EXPECT_EQ(KitReadGlobalIdent("KITIML30"), &KitContainer().ImageList());
  EXPECT_EQ(KitReadGlobalIdent("KITWVL30"), nullptr);
  // This relies on the shared list being untouched. A test in the same process that puts items
  // into it must take them out again.
  EXPECT_TRUE(KitContainer().BitmapList().Empty());
}

// ---- Image strips

TEST(KitImageStrip, GrowsByAllocByUpTo32768Pixels) {
  auto strip = TKitImageListItem::CreateSize(nullptr, 16, 16);
  EXPECT_EQ(Message([] { TKitImageListItem::CreateSize(nullptr, 0, 16); }), "Invalid image size");
  std::vector<int> widths;
  for (int i = 0; i < 9; ++i) {
    strip->Add(nullptr, nullptr);
    widths.push_back(strip->GetImageBitmap().width());
  }
  // Room is made for four images at a time, 4 x 16 = 64 pixels. The fifth image no longer fits and
  // brings 128, the ninth 192.
  EXPECT_EQ(widths, (std::vector<int>{64, 64, 64, 64, 128, 128, 128, 128, 192}));
  while (strip->Count() < 2048) strip->Add(nullptr, nullptr);
  // 2048 images of 16 pixels fill the limit exactly, and the last one starts at 2047 x 16 = 32752.
  EXPECT_EQ(strip->GetImageBitmap().width(), 32768);
  EXPECT_EQ(strip->GetImageRect(2047).left, 32752);
  EXPECT_EQ(Message([&] { strip->Add(nullptr, nullptr); }), "Too many images");
  EXPECT_EQ(strip->Count(), 2048);
  EXPECT_EQ(strip->Used(), 32768) << "a refused image leaves the strip as it was";

  // A growth of 0 would never make room for an image, so it is raised to 1.
  strip->SetAllocBy(0);
  EXPECT_EQ(strip->AllocBy(), 1);
}

TEST(KitImageStrip, AddReplaceAndMasks) {
  auto strip = TKitImageListItem::CreateSize(nullptr, 2, 2);
  strip->SetMasked(true);
  const Bitmap red = Filled(2, 2, colors::Red);
  EXPECT_EQ(Message([&] {
              const Bitmap wrong = Filled(3, 2, colors::Red);
              strip->Add(&wrong, nullptr);
            }),
            "Invalid image size");
  const Bitmap badMask = Filled(2, 3, colors::White);
  // A mask without a picture, or with the wrong height, is answered with -1, whereas a picture of
  // the wrong size raises an error. Both nulls together are allowed and add a blank image.
  EXPECT_EQ(strip->Add(nullptr, &red), -1);
  EXPECT_EQ(strip->Add(&red, &badMask), -1);
  EXPECT_EQ(strip->Count(), 0);

  Bitmap picture = Filled(4, 2, colors::Blue);  // two images wide: the first is taken
  picture.setPixel(0, 0, colors::Lime);
  EXPECT_EQ(strip->Add(&picture, nullptr), 0);
  EXPECT_EQ(strip->Info(0), 0x00000u) << "no mask given: masked flag 0";
  // Pixels of the given colour become white in the mask and black in the image. The rest are black
  // in the mask and keep their colour. Info now carries the masked flag in its high word.
  strip->ReplaceMasked(0, picture, colors::Lime);
  EXPECT_EQ(strip->Info(0), 0x10000u);
  EXPECT_EQ(strip->GetImageMaskBitmap().pixel(0, 0) & 0xFFFFFF, colors::White);
  EXPECT_EQ(strip->GetImageMaskBitmap().pixel(1, 0) & 0xFFFFFF, colors::Black);
  EXPECT_EQ(strip->GetImageBitmap().pixel(0, 0) & 0xFFFFFF, colors::Black);
  EXPECT_EQ(strip->Add(&red, nullptr), 1);
  EXPECT_EQ(strip->GetImageRect(1), Rect(2, 0, 4, 2));

  // Drawn through its mask, the transparent pixel shows the background.
  Bitmap canvas = Filled(2, 2, colors::Yellow);
  strip->SetDrawingStyle(TKitDrawingStyle::dsTransparent);
  strip->Draw(canvas.canvas(), 0, 0, 0);
  EXPECT_EQ(canvas.pixel(0, 0) & 0xFFFFFF, colors::Yellow);
  EXPECT_EQ(canvas.pixel(1, 0) & 0xFFFFFF, colors::Blue);

  auto other = TKitImageListItem::CreateSize(nullptr, 2, 2);
  other->Add(&red, nullptr);
  strip->AddImages(*other);
  EXPECT_EQ(strip->Count(), 3);
  EXPECT_EQ(strip->GetImageRect(2).left, 4);
  auto wide = TKitImageListItem::CreateSize(nullptr, 3, 2);
  EXPECT_THROW(strip->AddImages(*wide), EKitInvalidGraphicOperation);

  // Switching masks off drops the mask bitmap. Info(2) then has an empty high word, and its low
  // word is the left edge of the image, 2 x 2 = 4.
  strip->SetMasked(false);
  EXPECT_TRUE(strip->GetImageMaskBitmap().empty());
  EXPECT_EQ(strip->Info(2), 4u);
}

TEST(KitImageStrip, BlendPatterns) {
  struct Case {
    TKitDrawingStyle style;
    // Selected puts the blend colour where x + y is odd. Focus does the same and also fills the
    // even rows completely.
    std::vector<std::string> rows;  // B: blend colour, W: the image
  } cases[] = {
      {TKitDrawingStyle::dsSelected, {"WBWB", "BWBW", "WBWB", "BWBW"}},
      {TKitDrawingStyle::dsFocus, {"BBBB", "BWBW", "BBBB", "BWBW"}},
      {TKitDrawingStyle::dsNormal, {"WWWW", "WWWW", "WWWW", "WWWW"}},
  };
  for (const Case& c : cases) {
    auto strip = TKitImageListItem::CreateSize(nullptr, 4, 4);
    strip->SetMasked(true);
    const Bitmap white = Filled(4, 4, colors::White);
    // An all-black mask makes the whole image opaque, so no background pixel can be mistaken for
    // part of the pattern.
    const Bitmap opaque = Filled(4, 4, colors::Black);
    strip->Add(&white, &opaque);
    strip->SetBKColor(colors::Gray);
    strip->SetBlendColor(colors::Navy);
    strip->SetDrawingStyle(c.style);
    // The target is larger than the image, and drawing at 1, 1 leaves a border that must stay
    // silver.
    Bitmap target = Filled(6, 6, colors::Silver);
    strip->Draw(target.canvas(), 1, 1, 0);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x)
        EXPECT_EQ(target.pixel(1 + x, 1 + y) & 0xFFFFFF,
                  c.rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == 'B' ? colors::Navy
                                                                                          : colors::White)
            << static_cast<int>(c.style) << " " << x << "," << y;
    EXPECT_EQ(target.pixel(0, 0) & 0xFFFFFF, colors::Silver);
  }
}

TEST(KitImageStrip, StoredCutToItsImagesAndReadBack) {
  TKitImageList list;
  list.Add(TKitImageListItem::CreateSize(nullptr, 3, 2));
  TKitImageListItem& strip = *list.Item(0);
  strip.SetMasked(true);
  strip.SetCompressed(true);
  const Bitmap a = Filled(3, 2, colors::Red), b = Filled(3, 2, colors::Lime);
  // Add with two nulls makes a blank slot and returns its index, which ReplaceMasked then fills.
  // The red image has no black pixel and stays opaque, while the lime one becomes transparent
  // throughout.
  strip.ReplaceMasked(strip.Add(nullptr, nullptr), a, colors::Black);
  strip.ReplaceMasked(strip.Add(nullptr, nullptr), b, colors::Lime);
  ASSERT_EQ(strip.GetImageBitmap().width(), 12) << "room for four";

  KitMemoryStream s;
  list.WriteData(s, true);
  // Count, index, then the record: flag, height, width, growth, masked, count.
  const Bytes& bytes = s.Bytes();
  // The index entry is 8 because the record starts behind the count and the single entry, 4 bytes
  // each. The record's fixed part takes 18 bytes, which brings the total to 26.
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 26),
            (Bytes{1, 0, 0, 0, 8, 0, 0, 0, 0x01, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 1, 2, 0, 0, 0}));
  s.SetPosition(0);
  TKitImageList back;
  back.ReadData(s, true);
  const TKitImageListItem& r = *back.Item(0);
  EXPECT_EQ(r.Count(), 2);
  EXPECT_EQ(r.GetImageBitmap().width(), 6) << "stored cut to 2 x 3 pixels";
  EXPECT_TRUE(r.Masked());
  EXPECT_EQ(back.TransparentColor(0, 0), colors::Red);
  EXPECT_EQ(back.GetColorAtPoint({1, 0}, 0, 1), colors::Black) << "lime was the transparent colour";
  // x = 4 lies in the second image, which covers 3 to 5, so the mask came back along with the
  // picture.
  EXPECT_EQ(r.GetImageMaskBitmap().pixel(4, 1) & 0xFFFFFF, colors::White);
  EXPECT_EQ(back.ItemCount(0), 2);
  Bitmap one;
  // Cuts one image out of the strip: 3 pixels wide, not the 6 of the whole strip.
  back.GetBitmapItem(0, 0, &one);
  EXPECT_EQ(one.width(), 3);
}

TEST(KitImageStrip, DamagedStripRecordsAreRefused) {
  KitMemoryStream s;
  // A record written by hand: one item without an index, flag 0, then height, width, growth, the
  // masked byte and the image count. No picture data follows, so the count has to be refused
  // before a picture is read.
  stWriteInteger(s, 1);
  stWriteByte(s, 0);
  for (std::int32_t v : {16, 16, 4}) stWriteInteger(s, v);
  stWriteByte(s, 0);
  // 5000 images of 16 pixels would need 80000, well over the 32768 a strip can hold.
  stWriteInteger(s, 5000);
  s.SetPosition(0);
  TKitImageList list;
  EXPECT_EQ(Message([&] { list.ReadData(s, false); }), "Too many images");
  // The refused record leaves no half-read item behind in the list.
  EXPECT_EQ(list.Count(), 0);
}
