#include "platform/posix/desktop/box_icons.h"

#include "platform/posix/desktop/gtk_library.h"

namespace desktop {
namespace {

constexpr std::uint16_t kIconBits = 0xF0;
constexpr std::uint16_t kStop = 16;
constexpr std::uint16_t kQuestion = 32;
constexpr std::uint16_t kExclamation = 48;
constexpr std::uint16_t kInformation = 64;
// The drawings are made on a square of this many units, scaled to the size
// asked for.
constexpr double kUnits = 48.0;
constexpr double kPi = 3.14159265358979323846;

struct Colour {
  double red;
  double green;
  double blue;
};

constexpr Colour kBlue = {0.10, 0.40, 0.80};
constexpr Colour kBlueEdge = {0.05, 0.26, 0.56};
constexpr Colour kRed = {0.82, 0.13, 0.13};
constexpr Colour kRedEdge = {0.58, 0.06, 0.06};
constexpr Colour kAmber = {0.99, 0.76, 0.09};
constexpr Colour kAmberEdge = {0.72, 0.50, 0.02};
constexpr Colour kWhite = {1.0, 1.0, 1.0};
constexpr Colour kBlack = {0.0, 0.0, 0.0};

// Borrows both pointers and frees neither, so it must not be used after the context is destroyed.
class Pen {
 public:
  Pen(const GtkLibrary* gtk, cairo_t* cr) : gtk_(gtk), cr_(cr) {}

  void Use(Colour colour) {
    gtk_->cairo_set_source_rgb(cr_, colour.red, colour.green, colour.blue);
  }

  // A filled disc with an edge of its own colour, darker.
  void Disc(double x, double y, double radius, Colour fill, Colour edge) {
    gtk_->cairo_arc(cr_, x, y, radius, 0.0, 2.0 * kPi);
    Use(fill);
    // Keeps the path, so that the stroke below follows the same circle; a plain fill would clear
    // it.
    gtk_->cairo_fill_preserve(cr_);
    Use(edge);
    gtk_->cairo_set_line_width(cr_, 1.5);
    gtk_->cairo_stroke(cr_);
  }

  void Dot(double x, double y, double radius, Colour colour) {
    gtk_->cairo_arc(cr_, x, y, radius, 0.0, 2.0 * kPi);
    Use(colour);
    gtk_->cairo_fill(cr_);
  }

  // A stroke with round ends from (x1, y1) to (x2, y2).
  void Bar(double x1, double y1, double x2, double y2, double width, Colour colour) {
    gtk_->cairo_move_to(cr_, x1, y1);
    gtk_->cairo_line_to(cr_, x2, y2);
    Stroke(width, colour);
  }

  // Strokes whatever path the context holds and clears it. Round ends add half the width: a bar
  // from 21.5 to 35.5 of width 6 covers 18.5 to 38.5.
  void Stroke(double width, Colour colour) {
    Use(colour);
    gtk_->cairo_set_line_width(cr_, width);
    gtk_->cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
    gtk_->cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    gtk_->cairo_stroke(cr_);
  }

  cairo_t* Context() const { return cr_; }

 private:
  const GtkLibrary* gtk_;
  cairo_t* cr_;
};

void DrawInformation(Pen& pen) {
  pen.Disc(24.0, 24.0, 22.0, kBlue, kBlueEdge);
  pen.Dot(24.0, 13.5, 3.4, kWhite);
  pen.Bar(24.0, 21.5, 24.0, 35.5, 6.0, kWhite);
}

void DrawQuestion(const GtkLibrary* gtk, Pen& pen) {
  pen.Disc(24.0, 24.0, 22.0, kBlue, kBlueEdge);
  // The hook: from its left end over the top and round to below its
  // middle, then down.
  gtk->cairo_arc(pen.Context(), 24.0, 18.0, 7.0, kPi, 2.45 * kPi);
  // The arc ends near (25.1, 24.9), y growing downwards; this line joins that end to the foot of
  // the stem.
  gtk->cairo_line_to(pen.Context(), 24.0, 29.0);
  pen.Stroke(5.0, kWhite);
  pen.Dot(24.0, 36.0, 3.2, kWhite);
}

void DrawStop(Pen& pen) {
  pen.Disc(24.0, 24.0, 22.0, kRed, kRedEdge);
  pen.Bar(16.0, 16.0, 32.0, 32.0, 5.5, kWhite);
  pen.Bar(32.0, 16.0, 16.0, 32.0, 5.5, kWhite);
}

void DrawExclamation(const GtkLibrary* gtk, Pen& pen) {
  cairo_t* cr = pen.Context();
  gtk->cairo_move_to(cr, 24.0, 4.0);
  gtk->cairo_line_to(cr, 45.0, 42.0);
  gtk->cairo_line_to(cr, 3.0, 42.0);
  // Closing the path gives the top a rounded join like the other corners, not two loose ends.
  gtk->cairo_close_path(cr);
  pen.Use(kAmber);
  gtk->cairo_fill_preserve(cr);
  pen.Stroke(3.0, kAmberEdge);
  pen.Bar(24.0, 16.0, 24.0, 29.0, 5.0, kBlack);
  pen.Dot(24.0, 35.5, 3.0, kBlack);
}

}  // namespace

cairo_surface_t* DrawBoxIcon(std::uint16_t type, int pixels, int scale) {
  const std::uint16_t icon = type & kIconBits;
  if (icon != kStop && icon != kQuestion && icon != kExclamation && icon != kInformation) {
    return nullptr;
  }
  const GtkLibrary* gtk = LoadOnce<GtkLibrary>();
  if (gtk == nullptr) return nullptr;
  if (scale < 1) scale = 1;
  const int devicePixels = pixels * scale;
  cairo_surface_t* surface =
      gtk->cairo_image_surface_create(CAIRO_FORMAT_ARGB32, devicePixels, devicePixels);
  if (gtk->cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    gtk->cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_t* cr = gtk->cairo_create(surface);
  gtk->cairo_scale(cr, devicePixels / kUnits, devicePixels / kUnits);
  Pen pen(gtk, cr);
  switch (icon) {
    case kStop:
      DrawStop(pen);
      break;
    case kQuestion:
      DrawQuestion(gtk, pen);
      break;
    case kExclamation:
      DrawExclamation(gtk, pen);
      break;
    default:
      DrawInformation(pen);
      break;
  }
  gtk->cairo_destroy(cr);
  gtk->cairo_surface_flush(surface);
  // The toolkit lays the surface out at `pixels`, and draws each of its
  // device pixels as one of the display's.
  gtk->cairo_surface_set_device_scale(surface, scale, scale);
  return surface;
}

}  // namespace desktop
