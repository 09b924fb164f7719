/*
 * Registers the "path" command group. Each command reads its arguments from the request's JSON
 * and, on a missing or wrongly typed argument, rejects with the helper's error text. Otherwise it
 * answers with the result of the matching path_ops function as JSON. resolve_directory is the only
 * command that needs the group services, for the package identifier, and resolve also reads the
 * process's current directory.
 */
#include <glib.h>

#include "appshell/args.h"
#include "group_args.h"
#include "groups.h"
#include "path_ops.h"
#include "table_command_group.h"

namespace appshell {
namespace {

using nlohmann::json;

// Reads "paths" as an array of texts. Any element that is not a text fails the whole call, while
// an empty array gives an empty list.
Result<std::vector<std::string>> arg_paths(const json& args, std::string_view command) {
  using R = Result<std::vector<std::string>>;
  auto paths = arg_member(args, "paths", command, json::value_t::array);
  if (!paths) return R::failure(paths.error());
  std::vector<std::string> out;
  for (const json& item : *paths.value()) {
    if (!item.is_string()) return R::failure(arg_error_text("paths", command, "expected texts"));
    out.push_back(item.get<std::string>());
  }
  return out;
}

// A handler over one "path" text argument.
CommandHandler on_path(std::string (*op)(std::string_view)) {
  // Commands that take one "path" text share their argument checks here and differ only in the
  // function applied.
  return [op](CommandRequest& request) {
    auto path = arg_string(request.args, "path", request.name);
    if (!path) return request.responder.reject(path.error());
    answer(request, json(op(*path.value())));
  };
}

std::string dirname_of(std::string_view path) { return path_ops::dirname(path); }
std::string extname_of(std::string_view path) { return path_ops::extname(path); }
std::string normalize_of(std::string_view path) { return path_ops::normalize(path); }

void resolve_directory(GroupServices& services, CommandRequest& request) {
  auto name = arg_string(request.args, "directory", request.name);
  if (!name) return request.responder.reject(name.error());
  auto sub = arg_optional_string(request.args, "path", request.name);
  if (!sub) return request.responder.reject(sub.error());
  // Only a relative "path" is accepted. It is joined under the folder and normalized, so
  // "docs/a.txt" under "/home/u" gives "/home/u/docs/a.txt".
  if (sub.value() && path_ops::is_absolute(*sub.value()))
    return request.responder.reject(arg_error_text("path", request.name, "must be relative"));
  // Unknown names and folders the user lacks come back as failures and become the rejection.
  auto base = path_ops::standard_directory(*name.value(), services.shell.package().identifier);
  if (!base) return request.responder.reject(base.error());
  // Without "path" the folder itself is the answer, unnormalized.
  std::string path = sub.value() ? path_ops::join({base.value(), *sub.value()}) : base.value();
  answer(request, json(path));
}

void resolve(CommandRequest& request) {
  auto paths = arg_paths(request.args, request.name);
  if (!paths) return request.responder.reject(paths.error());
  // Relative results are resolved against the process's working directory; g_autofree frees the
  // text when the scope ends.
  g_autofree char* cwd = g_get_current_dir();
  answer(request, json(path_ops::resolve(paths.value(), cwd)));
}

void join(CommandRequest& request) {
  auto paths = arg_paths(request.args, request.name);
  if (!paths) return request.responder.reject(paths.error());
  answer(request, json(path_ops::join(paths.value())));
}

void basename(CommandRequest& request) {
  auto path = arg_string(request.args, "path", request.name);
  if (!path) return request.responder.reject(path.error());
  auto ext = arg_optional_string(request.args, "ext", request.name);
  if (!ext) return request.responder.reject(ext.error());
  // A missing "ext" becomes empty, which basename treats as nothing to strip.
  answer(request, json(path_ops::basename(*path.value(), ext.value() ? *ext.value() : "")));
}

void is_absolute(CommandRequest& request) {
  auto path = arg_string(request.args, "path", request.name);
  if (!path) return request.responder.reject(path.error());
  answer(request, json(path_ops::is_absolute(*path.value())));
}

}  // namespace

// Only resolve_directory is bound to the services through with; the other handlers need only the
// request.
std::unique_ptr<TableCommandGroup> make_path_group(const std::shared_ptr<GroupServices>& services) {
  return std::make_unique<TableCommandGroup>("path", CommandTable{
                                                         {"resolve_directory", with(services, resolve_directory)},
                                                         {"resolve", resolve},
                                                         {"normalize", on_path(normalize_of)},
                                                         {"join", join},
                                                         {"dirname", on_path(dirname_of)},
                                                         {"extname", on_path(extname_of)},
                                                         {"basename", basename},
                                                         {"is_absolute", is_absolute},
                                                     });
}

}  // namespace appshell
