/*
 * Copies headers between libsoup's tables and plain name/value lists entry by entry, so a repeated
 * name stays repeated, except Content-Length on writing.
 */
#include "soup_headers.hpp"

#include <cstdlib>
#include <strings.h>

#include <libsoup/soup.h>

namespace shell {

HeaderList header_list(SoupMessageHeaders* headers) {
  HeaderList list;
  SoupMessageHeadersIter iter;
  soup_message_headers_iter_init(&iter, headers);
  const char* name = nullptr;
  const char* value = nullptr;
  while (soup_message_headers_iter_next(&iter, &name, &value)) list.emplace_back(name, value);
  return list;
}

void write_headers(SoupMessageHeaders* out, const HeaderList& headers) {
  for (const auto& [name, value] : headers) {
    // Header names ignore letter case, so "content-length" matches too; strtoll stops at the first
    // non-digit: "12x" sets 12, and text without a leading number sets 0.
    if (strcasecmp(name.c_str(), "Content-Length") == 0)
      soup_message_headers_set_content_length(out, std::strtoll(value.c_str(), nullptr, 10));
    else
      soup_message_headers_append(out, name.c_str(), value.c_str());
  }
}

}  // namespace shell
