/*
 * Implements the blitter. Open connects through the shared connection, and Setup checks that the
 * window exists with a visual that stores 0x00RRGGBB in 32 bits, makes two graphics contexts and
 * asks whether MIT-SHM is there. AllocateBackBuffer may then hand out images backed by attached
 * shared segments. Put knows such an image by its bits pointer and sends shared-memory puts, with
 * one clipped request when there are many parts; otherwise it copies the pixels into put-image
 * requests sized to the request limit. Each Put ends with a round trip that AwaitPut collects
 * before the buffer is reused, released or drawn over.
 */
#include "render/x11/x11blitter.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <QByteArray>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "render/x11/x11connection.h"

namespace tess {

namespace {

// The fixed header sizes of these requests, taken off the maximum request length when working out
// how much payload fits.
constexpr uint32_t kPutImageHeaderBytes = 24;
constexpr uint32_t kClipRectanglesHeaderBytes = 12;
// Up to this many parts go one by one; more go in one request with a clip list.
constexpr size_t kFewParts = 4;

// The window's visual must store pixels as we do: 0x00RRGGBB in 32 bits.
bool VisualMatches(const xcb_setup_t* setup, xcb_visualid_t visual, uint8_t depth) {
  // Every screen's allowed depths are searched for the window's visual at its depth, and the first
  // match decides.
  for (auto screens = xcb_setup_roots_iterator(setup); screens.rem; xcb_screen_next(&screens)) {
    for (auto depths = xcb_screen_allowed_depths_iterator(screens.data); depths.rem;
         xcb_depth_next(&depths)) {
      if (depths.data->depth != depth) continue;
      for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
           xcb_visualtype_next(&visuals)) {
        const xcb_visualtype_t* v = visuals.data;
        if (v->visual_id != visual) continue;
        return v->red_mask == 0xFF0000 && v->green_mask == 0x00FF00 && v->blue_mask == 0x0000FF;
      }
    }
  }
  return false;
}

bool ThirtyTwoBitsPerPixel(const xcb_setup_t* setup, uint8_t depth) {
  for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem;
       xcb_format_next(&formats)) {
    // The first pixmap format listed for the depth decides. A depth with no format is refused.
    if (formats.data->depth == depth) return formats.data->bits_per_pixel == 32;
  }
  return false;
}

// The image's cleanup function: the mapping is detached once the last copy of the image lets go of
// it.
void DetachMemory(void* address) {
  ::shmdt(address);
}

}  // namespace

TX11Blitter::TX11Blitter(std::shared_ptr<TX11Connection> shared, uint32_t window)
    : shared_(std::move(shared)), connection_(shared_->Xcb()), window_(window) {}

TX11Blitter::~TX11Blitter() {
  AwaitPut();
  ReleaseSegments();
  if (gc_ != 0) xcb_free_gc(connection_, gc_);
  if (clipGc_ != 0) xcb_free_gc(connection_, clipGc_);
  xcb_flush(connection_);
}

std::unique_ptr<TX11Blitter> TX11Blitter::Open(uint32_t window, bool watchWindow, bool sharedMemory,
                                               TFailure& failure) {
  auto connection = TX11Connection::Shared();
  if (!connection) {
    failure = {true, "cannot connect to the X display"};
    return nullptr;
  }
  // If Setup fails, failure.why holds the reason and noDisplay stays false.
  std::unique_ptr<TX11Blitter> blitter(new TX11Blitter(std::move(connection), window));
  if (!blitter->Setup(watchWindow, failure.why)) return nullptr;
  // The option can only turn shared memory off. A server without MIT-SHM is never used that way.
  blitter->shmAvailable_ = blitter->shmAvailable_ && sharedMemory;
  return blitter;
}

bool TX11Blitter::Setup(bool watchWindow, std::string& error) {
  char id[16];
  // The id in hex, for messages only. Sixteen bytes hold "0x" and eight hex digits.
  std::snprintf(id, sizeof id, "0x%x", window_);
  auto* attributes = xcb_get_window_attributes_reply(
      connection_, xcb_get_window_attributes(connection_, window_), nullptr);
  auto* geometry =
      xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window_), nullptr);
  // A missing reply for either request counts as a window that does not exist. Both replies are
  // freed before any return.
  const bool exists = attributes != nullptr && geometry != nullptr;
  const xcb_visualid_t visual = attributes ? attributes->visual : 0;
  if (geometry) {
    root_ = geometry->root;
    depth_ = geometry->depth;
    initialWidth_ = geometry->width;
    initialHeight_ = geometry->height;
  }
  std::free(attributes);
  std::free(geometry);
  if (!exists) {
    error = std::string("the screen-saver window ") + id + " does not exist";
    return false;
  }
  const xcb_setup_t* setup = xcb_get_setup(connection_);
  if (!VisualMatches(setup, visual, depth_) || !ThirtyTwoBitsPerPixel(setup, depth_)) {
    error = std::string("the window ") + id + " has a pixel format we cannot draw";
    return false;
  }
  if (watchWindow) shared_->SelectEvents(window_, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
  gc_ = xcb_generate_id(connection_);
  const uint32_t noExposures = 0;
  // Both contexts are made with graphics exposures off. Only clipGc_ ever gets a clip list, so gc_
  // keeps drawing unclipped.
  xcb_create_gc(connection_, gc_, window_, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
  clipGc_ = xcb_generate_id(connection_);
  xcb_create_gc(connection_, clipGc_, window_, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
  // The server gives its limit in 4-byte units, so it is multiplied by 4 to get bytes.
  maxRequestBytes_ = xcb_get_maximum_request_length(connection_) * 4;
  auto* shm = xcb_shm_query_version_reply(connection_, xcb_shm_query_version(connection_), nullptr);
  shmAvailable_ = shm != nullptr;
  std::free(shm);
  xcb_flush(connection_);
  return true;
}

void TX11Blitter::ReleaseSegments() {
  // Only the server's attachments are dropped here. The local mappings are detached by each
  // image's cleanup function.
  for (const Segment& segment : segments_)
    xcb_shm_detach(connection_, segment.id);
  segments_.clear();
  xcb_flush(connection_);
}

QImage TX11Blitter::AllocateBackBuffer(int width, int height) {
  // The last Put must be done reading before its segment is detached.
  AwaitPut();
  ReleaseSegments();
  if (!shmAvailable_ || width <= 0 || height <= 0) return {};
  // Four bytes per pixel with no row padding, as ThirtyTwoBitsPerPixel required: 1920x1080 takes
  // 8294400 bytes.
  const size_t bytes = static_cast<size_t>(width) * height * 4;
  const int id = ::shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (id < 0) return {};
  void* address = ::shmat(id, nullptr, 0);
  if (address == reinterpret_cast<void*>(-1)) {
    ::shmctl(id, IPC_RMID, nullptr);
    return {};
  }
  const uint32_t segment = xcb_generate_id(connection_);
  xcb_generic_error_t* failure =
      xcb_request_check(connection_, xcb_shm_attach_checked(connection_, segment, id, 0));
  // The segment goes away by itself once both sides have let go of it.
  ::shmctl(id, IPC_RMID, nullptr);
  // Shared memory is turned off for good, so later allocations do not try again. The null image
  // sends Put down the copying path.
  if (failure != nullptr) {  // a remote server, or no rights: send the pixels instead
    std::free(failure);
    ::shmdt(address);
    shmAvailable_ = false;
    return {};
  }
  // The address is kept so that Put can tell this image from others.
  segments_.push_back({segment, static_cast<const uchar*>(address)});
  return QImage(static_cast<uchar*>(address), width, height, width * 4, QImage::Format_RGB32,
                &DetachMemory, address);
}

void TX11Blitter::PutCopied(const QImage& back, const QRect& source, QPoint target) {
  // Whole rows in bands that fit one request.
  const uint32_t rowBytes = static_cast<uint32_t>(source.width()) * 4;
  // At least one row per band. For example, with a 262144-byte limit and a 1000-pixel-wide source,
  // rowBytes is 4000 and a band holds (262144-24)/4000 = 65 rows.
  const int rowsPerBand = std::max<int>(1, (maxRequestBytes_ - kPutImageHeaderBytes) / rowBytes);
  for (int top = 0; top < source.height(); top += rowsPerBand) {
    const int rows = std::min(rowsPerBand, source.height() - top);
    const uchar* first = back.constScanLine(source.top() + top) + source.left() * 4;
    const uint8_t* pixels = first;
    // Rows lie next to each other only when the image's stride equals the part's row size.
    // Otherwise each row is copied into band_ first.
    if (static_cast<uint32_t>(back.bytesPerLine()) != rowBytes) {  // parts of rows: gather
      band_.resize(static_cast<size_t>(rowBytes) * rows);
      for (int r = 0; r < rows; ++r) {
        std::memcpy(band_.data() + static_cast<size_t>(r) * rowBytes,
                    first + static_cast<ptrdiff_t>(r) * back.bytesPerLine(), rowBytes);
      }
      pixels = band_.data();
    }
    xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_,
                  static_cast<uint16_t>(source.width()), static_cast<uint16_t>(rows),
                  static_cast<int16_t>(target.x()), static_cast<int16_t>(target.y() + top), 0,
                  depth_, rowBytes * static_cast<uint32_t>(rows), pixels);
  }
}

bool TX11Blitter::PutClipped(const QImage& back, uint32_t segment, TPresentParts parts,
                             QPoint offset, const QRect& window) {
  // Each clip rectangle takes 8 bytes. If the list would go over the limit, Put falls back to one
  // request per part.
  if ((parts.size() * sizeof(xcb_rectangle_t) + kClipRectanglesHeaderBytes) > maxRequestBytes_) {
    return false;
  }
  clip_.clear();
  QRect bounds;
  for (const QRect& part : parts) {
    const QRect target = part.translated(offset) & window;
    // Parts are cut to the window, and empty ones are dropped; bounds grows to take in the rest.
    if (target.isEmpty()) continue;
    clip_.push_back({static_cast<int16_t>(target.x()), static_cast<int16_t>(target.y()),
                     static_cast<uint16_t>(target.width()),
                     static_cast<uint16_t>(target.height())});
    bounds |= target;
  }
  // Nothing is visible, so true is returned: no fallback puts are needed either.
  if (clip_.empty()) return true;
  xcb_set_clip_rectangles(connection_, XCB_CLIP_ORDERING_UNSORTED, clipGc_, 0, 0,
                          static_cast<uint32_t>(clip_.size()), clip_.data());
  const QRect source = bounds.translated(-offset);
  // A single put of the bounding box, which the clip list trims to the parts. For example, parts
  // at (0,0) and (100,100), each 10x10, give a 110x110 box of which only the two squares are
  // drawn.
  xcb_shm_put_image(connection_, window_, clipGc_, static_cast<uint16_t>(back.width()),
                    static_cast<uint16_t>(back.height()), static_cast<uint16_t>(source.x()),
                    static_cast<uint16_t>(source.y()), static_cast<uint16_t>(source.width()),
                    static_cast<uint16_t>(source.height()), static_cast<int16_t>(bounds.x()),
                    static_cast<int16_t>(bounds.y()), depth_, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment,
                    0);
  return true;
}

void TX11Blitter::Put(const QImage& back, TPresentParts parts, QPoint offset, QSize windowSize) {
  const QRect window(QPoint(0, 0), windowSize);
  const auto shared = std::find_if(segments_.begin(), segments_.end(),
                                   [&](const Segment& s) { return s.data == back.constBits(); });
  // The clip list is used only for an image in a shared segment with more than kFewParts parts.
  // Fewer parts go one by one.
  const bool clipped = shared != segments_.end() && parts.size() > kFewParts &&
                       PutClipped(back, shared->id, parts, offset, window);
  for (size_t k = 0; k < parts.size() && !clipped; ++k) {
    // The part is cut on both sides. For example, with offset (5,0), part (0,0) 100x10 and a
    // window 100 wide, the target is (5,0) 95x10 and the source is (0,0) 95x10.
    const QRect target = parts[k].translated(offset) & window;
    if (target.isEmpty()) continue;
    const QRect source = target.translated(-offset);
    if (shared != segments_.end()) {
      xcb_shm_put_image(connection_, window_, gc_, static_cast<uint16_t>(back.width()),
                        static_cast<uint16_t>(back.height()), static_cast<uint16_t>(source.x()),
                        static_cast<uint16_t>(source.y()), static_cast<uint16_t>(source.width()),
                        static_cast<uint16_t>(source.height()), static_cast<int16_t>(target.x()),
                        static_cast<int16_t>(target.y()), depth_, XCB_IMAGE_FORMAT_Z_PIXMAP, 0,
                        shared->id, 0);
    } else {
      PutCopied(back, source, target.topLeft());
    }
  }
  // A round trip whose reply comes once the server has read the shared pixels; it is waited for
  // only when the next frame is about to draw over them.
  AwaitPut();
  // The reply to this small request comes only after the server has handled every earlier request
  // on the connection, the puts included.
  pendingReply_ = xcb_get_input_focus(connection_).sequence;
  pending_ = true;
  xcb_flush(connection_);
}

void TX11Blitter::AwaitPut() {
  if (!pending_) return;
  pending_ = false;
  // The reply's contents are not used. Freeing a null reply on error does nothing.
  std::free(
      xcb_get_input_focus_reply(connection_, xcb_get_input_focus_cookie_t{pendingReply_}, nullptr));
  // Events that came in with the reply would wake nobody where they wait: handed out now.
  shared_->DispatchQueued();
}

void TX11Blitter::Clear(const QRect& rect) {
  // The last Put's round trip is collected before drawing.
  AwaitPut();
  const uint32_t black = 0;
  // Foreground pixel 0 is black in the 0x00RRGGBB format that Setup required.
  xcb_change_gc(connection_, gc_, XCB_GC_FOREGROUND, &black);
  const xcb_rectangle_t r{static_cast<int16_t>(rect.x()), static_cast<int16_t>(rect.y()),
                          static_cast<uint16_t>(rect.width()),
                          static_cast<uint16_t>(rect.height())};
  xcb_poly_fill_rectangle(connection_, window_, gc_, 1, &r);
  xcb_flush(connection_);
}

}  // namespace tess
