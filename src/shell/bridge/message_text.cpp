#include "appshell/message_text.h"

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>

#include "appshell/bridge.h"
#include "appshell/gobject_ptr.h"

namespace appshell {
namespace {

// About 3 ms of conversion on a desktop machine: one slice fits well inside a frame.
constexpr std::size_t kSliceUnits = std::size_t{1} << 20;
constexpr std::string_view kBrokenText = "bridge: the message is not valid text";

// Evaluated in the message's own context (the receiving side's, never a page's).
constexpr const char* kHelpers = R"JS(({
  length: function (text) { return text.length; },
  // A slice never ends between the two halves of a surrogate pair.
  sliceEnd: function (text, start, units) {
    var end = Math.min(text.length, start + units);
    var last = text.charCodeAt(end - 1);
    return end < text.length && last >= 0xD800 && last <= 0xDBFF ? end - 1 : end;
  },
  slice: function (text, start, end) { return text.slice(start, end); }
}))JS";

using Done = std::function<void(Result<std::string>)>;

// Takes a helper's answer: its number, or NaN for anything else.
double number_of(JSCValue* answer) {
  g_autoptr(JSCValue) value = answer;
  if (!value || !jsc_value_is_number(value)) return std::numeric_limits<double>::quiet_NaN();
  return jsc_value_to_double(value);
}

class MessageRead {
 public:
  MessageRead(JSCValue* message, Done done)
      : message_(GObjectPtr<JSCValue>::share(message)),
        helpers_(GObjectPtr<JSCValue>::adopt(jsc_context_evaluate(jsc_value_get_context(message), kHelpers, -1))),
        done_(std::move(done)) {}

  // Looks at the length alone; true when that already settled the read.
  bool start() {
    const double length = number_of(
        jsc_value_object_invoke_method(helpers_.get(), "length", JSC_TYPE_VALUE, message_.get(), G_TYPE_NONE));
    // Each UTF-16 unit is at least one UTF-8 byte: past the cap in units is past it in bytes.
    if (length > double(kBridgeMessageCap)) return refuse(kMessageTooLargeText);
    if (!(length >= 0)) return refuse(kBrokenText);
    length_ = static_cast<std::size_t>(length);
    bytes_.reserve(length_);
    return false;
  }

  // Converts the next slice; true when the read is settled.
  bool step() {
    const auto end = slice_end();
    g_autoptr(JSCValue) slice = end ? slice_to(*end) : nullptr;
    if (!slice) return refuse(kBrokenText);
    g_autoptr(GBytes) bytes = jsc_value_to_string_as_bytes(slice);
    if (!bytes) return refuse(kBrokenText);
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    // Every unit gives at least one byte: fewer means the conversion stopped at a broken character.
    const bool whole = size >= *end - next_;
    if (whole) bytes_.append(data, size);
    next_ = *end;
    if (!whole) return refuse(kBrokenText);
    if (bytes_.size() > kBridgeMessageCap) return refuse(kMessageTooLargeText);
    return next_ == length_ && finish(std::move(bytes_));
  }

 private:
  std::optional<std::size_t> slice_end() const {
    if (length_ - next_ <= kSliceUnits) return length_;
    const double end = number_of(jsc_value_object_invoke_method(helpers_.get(), "sliceEnd", JSC_TYPE_VALUE,
                                                                message_.get(), G_TYPE_DOUBLE, double(next_),
                                                                G_TYPE_DOUBLE, double(kSliceUnits), G_TYPE_NONE));
    if (end > double(next_) && end <= double(length_) && end == std::floor(end)) return static_cast<std::size_t>(end);
    return std::nullopt;
  }

  JSCValue* slice_to(std::size_t end) const {
    if (next_ == 0 && end == length_) return JSC_VALUE(g_object_ref(message_.get()));
    return jsc_value_object_invoke_method(helpers_.get(), "slice", JSC_TYPE_VALUE, message_.get(), G_TYPE_DOUBLE,
                                          double(next_), G_TYPE_DOUBLE, double(end), G_TYPE_NONE);
  }

  bool refuse(std::string_view text) { return finish(Result<std::string>::failure(std::string(text))); }

  bool finish(Result<std::string> result) {
    done_(std::move(result));
    return true;
  }

  GObjectPtr<JSCValue> message_;
  GObjectPtr<JSCValue> helpers_;
  Done done_;
  std::size_t length_ = 0;
  std::size_t next_ = 0;
  std::string bytes_;
};

}  // namespace

void read_message_text(JSCValue* message, std::function<void(Result<std::string>)> done) {
  auto read = std::make_unique<MessageRead>(message, std::move(done));
  // A short message is settled here; a long one has its first slice read here and the rest later.
  if (read->start() || read->step()) return;
  // Below drawing and input: the window stays live while a long message is converted.
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer data) -> gboolean {
        return static_cast<MessageRead*>(data)->step() ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
      },
      read.release(), [](gpointer data) { delete static_cast<MessageRead*>(data); });
}

}  // namespace appshell
