#pragma once
// Moving header lists in and out of libsoup's header tables, for the listener and the web view's
// scheme requests alike.
#include "http.hpp"

typedef struct _SoupMessageHeaders SoupMessageHeaders;

namespace shell {

HeaderList header_list(SoupMessageHeaders* headers);
// Appends `headers` in order; Content-Length goes through libsoup's own setter so that libsoup
// frames the body by it (a HEAD answer keeps the length of the body it does not send).
void write_headers(SoupMessageHeaders* out, const HeaderList& headers);

}  // namespace shell
