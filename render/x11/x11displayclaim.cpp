/*
 * Claims a display by owning a named X selection through a hidden window on the shared connection.
 * The owner is read and set inside a server grab, so nobody can take the selection in between.
 * When the selection is taken elsewhere, the window goes at once. The destructor destroys the
 * owning window, which drops the selection.
 */
#include "render/x11/x11displayclaim.h"

#include <xcb/xcb.h>

#include "render/x11/x11connection.h"
#include "render/x11/xcbreply.h"

namespace tess {

TX11DisplayClaim::TX11DisplayClaim(const std::string& name)
    : connection_(TX11Connection::Shared()) {
  if (!connection_) return;
  xcb_connection_t* c = connection_->Xcb();
  const auto atomReply = Own(xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.data()), nullptr));
  if (!atomReply) return;
  const xcb_atom_t selection = atomReply->atom;
  // A window of our own that is never mapped: it only names the owner.
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t window = xcb_generate_id(c);
  const uint32_t overrideRedirect = 1;
  // 1x1 at (-1,-1), input-only and override-redirect: never mapped and never managed.
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, -1, -1, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT,
                    &overrideRedirect);
  xcb_grab_server(c);
  const auto owner =
      Own(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
  // No reply (an error) leaves the claim not taken, as if it were owned.
  if (owner && owner->owner == XCB_NONE) {
    xcb_set_selection_owner(c, window, selection, XCB_CURRENT_TIME);
    owner_ = window;
  }
  xcb_ungrab_server(c);
  if (owner_ == 0) {
    xcb_destroy_window(c, window);
  }
  // Nothing waits for a reply after this, so the requests are sent here.
  xcb_flush(c);
}

TX11DisplayClaim::~TX11DisplayClaim() {
  // This also covers a display that could not be reached: connection_ is then null and never
  // touched.
  if (owner_ == 0) return;
  xcb_destroy_window(connection_->Xcb(), owner_);  // the selection goes with its window
  xcb_flush(connection_->Xcb());
}

}  // namespace tess
