/*
 * Serves the "image" and "resources" command groups. Images are made from raw RGBA bytes, from
 * encoded bytes or from a file, then stored in the shared resource table under the page that
 * asked, and read back by resource id. Creation from raw pixels answers at once, while decoding
 * and file reading run on a four-worker pool and answer from there. Each handler rejects with the
 * argument reader's message before doing any work.
 */
#include "appshell/args.h"
#include "appshell/async.h"
#include "group_args.h"
#include "groups.h"
#include "image.h"

namespace appshell {
namespace {

using nlohmann::json;

Result<std::vector<std::uint8_t>> arg_bytes(const json& args, std::string_view key, std::string_view command) {
  using R = Result<std::vector<std::uint8_t>>;
  auto array = arg_member(args, key, command, json::value_t::array);
  if (!array) return R::failure(array.error());
  std::vector<std::uint8_t> bytes;
  bytes.reserve(array.value()->size());
  for (const json& item : *array.value()) {
    // Every element must be a JSON integer from 0 to 255. A float such as 1.0, or a value such as
    // 256, rejects the whole array.
    if (!item.is_number_integer() || item.get<std::int64_t>() < 0 || item.get<std::int64_t>() > 255)
      return R::failure(arg_error_text(key, command, "expected numbers from 0 to 255"));
    bytes.push_back(static_cast<std::uint8_t>(item.get<std::int64_t>()));
  }
  return bytes;
}

// The image goes to the page that asked for it, unless that page has gone meanwhile.
void answer_image(GroupServices& services, const Responder& responder, const ResourceTable::Owner& owner,
                  Result<std::shared_ptr<Image>> image) {
  if (!image) return responder.reject(image.error());
  std::uint32_t rid = services.resources.add(image.value(), owner);
  // A rid of 0 means the owning page is no longer there, for example because it navigated away
  // while a worker was decoding.
  if (rid == 0) return responder.reject("the page that asked for the image has gone");
  answer(responder, json(rid));
}

// The bytes as a JSON array, written directly: a JSON value per byte would take sixteen times the image.
std::string byte_array_text(const std::vector<std::uint8_t>& bytes) {
  std::string text = "[";
  // Four characters per byte cover up to three digits and a comma, and two more cover the
  // brackets. The bytes {0, 255} give "[0,255]".
  text.reserve(bytes.size() * 4 + 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i) text += ',';
    text += std::to_string(bytes[i]);
  }
  return text + "]";
}

void create(GroupServices& services, CommandRequest& request) {
  auto rgba = arg_bytes(request.args, "rgba", request.name);
  if (!rgba) return request.responder.reject(rgba.error());
  // Width and height may be 0. For a 0 x 5 image, image_from_rgba then needs an empty rgba array,
  // since 0 x 5 x 4 is 0.
  auto width = arg_integer(request.args, "width", request.name, 0, UINT32_MAX);
  if (!width) return request.responder.reject(width.error());
  auto height = arg_integer(request.args, "height", request.name, 0, UINT32_MAX);
  if (!height) return request.responder.reject(height.error());
  // Besides naming the owner, page_of starts watching the calling page, so this image goes when
  // that page is replaced.
  answer_image(services, request.responder, services.page_of(request.origin),
               image_from_rgba(std::move(rgba.value()), static_cast<std::uint32_t>(width.value()),
                               static_cast<std::uint32_t>(height.value())));
}

// Decoding and reading a file may take a while: they run on workers of their own and answer from there. A task
// that fails (out of memory for a huge image) answers its call with why.
void run_image_work(const CommandRequest& request, std::function<void()> work) {
  // The pool is created on the first image task and shared by every later one.
  static TaskPool& pool = *new TaskPool(4);  // never destroyed (see TaskPool)
  // This callback answers only when the task itself fails. A task that finishes answers through
  // answer_image instead.
  pool.spawn(std::move(work), [responder = request.responder, name = request.name](std::string_view reason) {
    responder.reject(command_failed_text(name, reason));
  });
}

// The tasks take what they need, not the request: its arguments may be tens of megabytes.
void from_bytes(GroupServices& services, CommandRequest& request) {
  auto bytes = arg_bytes(request.args, "bytes", request.name);
  if (!bytes) return request.responder.reject(bytes.error());
  // The shared_from_this copy keeps the services alive for as long as the task runs. page_of is
  // evaluated here on the calling thread, before the task is handed to the pool.
  run_image_work(request, [services = services.shared_from_this(), responder = request.responder,
                           owner = services.page_of(request.origin), bytes = std::move(bytes).value()] {
    answer_image(*services, responder, owner, decode_image(bytes));
  });
}

void from_path(GroupServices& services, CommandRequest& request) {
  auto path = arg_string(request.args, "path", request.name);
  if (!path) return request.responder.reject(path.error());
  run_image_work(request, [services = services.shared_from_this(), responder = request.responder,
                           owner = services.page_of(request.origin),
                           path = *path.value()] { answer_image(*services, responder, owner, load_image_file(path)); });
}

void rgba(GroupServices& services, CommandRequest& request) {
  auto rid = arg_rid(request.args, request.name);
  if (!rid) return request.responder.reject(rid.error());
  // The id must name a resource of the kind "an image", otherwise get fails with its own message.
  auto image = services.resources.get<Image>(rid.value(), "an image");
  if (!image) return request.responder.reject(image.error());
  // The hand-written array text goes straight to resolve, avoiding one JSON value per pixel byte.
  request.responder.resolve(byte_array_text(image.value()->rgba()));
}

void size(GroupServices& services, CommandRequest& request) {
  auto rid = arg_rid(request.args, request.name);
  if (!rid) return request.responder.reject(rid.error());
  auto image = services.resources.get<Image>(rid.value(), "an image");
  if (!image) return request.responder.reject(image.error());
  answer(request, json{{"width", image.value()->width()}, {"height", image.value()->height()}});
}

void close_resource(GroupServices& services, CommandRequest& request) {
  auto rid = arg_rid(request.args, request.name);
  if (!rid) return request.responder.reject(rid.error());
  // Close fails for an unknown or already closed id. It accepts a resource of any kind, not only
  // images.
  if (!services.resources.close(rid.value())) return request.responder.reject(ResourceTable::invalid_text(rid.value()));
  answer(request, json());
}

}  // namespace

std::unique_ptr<TableCommandGroup> make_image_group(const std::shared_ptr<GroupServices>& services) {
  return std::make_unique<TableCommandGroup>("image", CommandTable{
                                                          {"new", with(services, create)},
                                                          {"from_bytes", with(services, from_bytes)},
                                                          {"from_path", with(services, from_path)},
                                                          {"rgba", with(services, rgba)},
                                                          {"size", with(services, size)},
                                                      });
}

std::unique_ptr<TableCommandGroup> make_resources_group(const std::shared_ptr<GroupServices>& services) {
  // The resources group has a single command, close, which works on any kind of resource in the
  // table.
  return std::make_unique<TableCommandGroup>("resources", CommandTable{{"close", with(services, close_resource)}});
}

}  // namespace appshell
