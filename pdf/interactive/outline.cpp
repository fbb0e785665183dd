#include "interactive/outline.h"

#include <memory>
#include <vector>

#include "core/document_context.h"
#include "core/error_report.h"
#include "core/output_sink.h"
#include "core/serializer.h"
#include "core/text_encoding.h"
#include "core/u16_string.h"
#include "interactive/annot_common_writer.h"
#include "interactive/destination.h"
#include "interactive/fixed_number.h"
#include "interactive/link_writer.h"

namespace docforge {
namespace {

// One node of the tree; node 0 is the root.
struct OutlineNode {
  OutlineCommand command;  // empty for the root
  size_t parent = 0;
  size_t place = 0;  // among its parent's children, so /Prev and /Next need no search
  std::vector<size_t> children;
  ObjectRef self;
  int32_t count = 0;
};

using OutlineTree = std::vector<OutlineNode>;

// The tree the commands describe. A level-opening call makes its item the next child of
// the most recent item, an item call the next sibling of it, and a closing call makes
// the most recent item's parent current again; an item call before any level opens the
// first level.
OutlineTree BuildTree(const std::vector<OutlineCommand>& commands) {
  OutlineTree tree(1);
  std::vector<size_t> stack{0};
  for (const OutlineCommand& c : commands) {
    if (c.kind == kOutlineCloseLevel) {
      if (stack.size() > 1) stack.pop_back();
      continue;
    }
    bool opens = c.OpensLevel() || stack.size() == 1;
    if (!opens) stack.pop_back();
    size_t parent = stack.back();
    size_t index = tree.size();
    tree.push_back({c, parent, tree[parent].children.size(), {}, {}, 0});
    tree[parent].children.push_back(index);
    stack.push_back(index);
  }
  return tree;
}

// Items shown when each node is open, counted as PDF counts them: every child, and the
// children of open children. Every child comes after its parent in the tree, so one pass
// from the last node back counts them without recursion, however deep the outline nests.
void CountVisible(OutlineTree& tree) {
  std::vector<int32_t> visible(tree.size(), 0);
  for (size_t node = tree.size(); node-- > 0;) {
    for (size_t child : tree[node].children)
      visible[node] += 1 + (tree[child].command.open ? visible[child] : 0);
    const bool open = node == 0 || tree[node].command.open;
    tree[node].count = open ? visible[node] : -visible[node];
  }
}

ErrorCode PutRef(DocumentContext& ctx, const char* key, const ObjectRef& ref) {
  return OutPrintf(ctx, "/%s %u %u R\n", key, ref.number, ref.generation);
}

ErrorCode PutNewWindowEntry(DocumentContext& ctx, int32_t flag) {
  if (flag == 0) return kOk;
  return OutPrintf(ctx, "/NewWindow %s ", flag == 1 ? "false" : "true");
}

// "/F n 0 R" to a file specification of the other file, which follows the item.
ErrorCode PutRemoteFileSpec(DocumentContext& ctx, const std::string& file) {
  uint32_t number = NewObjectNumber(ctx);
  if (ErrorCode rc = OutPrintf(ctx, "/F %u 0 R\n", number)) return rc;
  return WriteObject(ctx, kKindPathFileSpec, number,
                     [file](DocumentContext& c) { return WritePathFileSpec(c, file); });
}

// "n 0 R" to a destination-array object that follows the item.
ErrorCode PutDestinationObject(DocumentContext& ctx, const char* prefix, const Destination& dest) {
  Destination d = dest.remote ? dest : LocalDestination(ctx, dest);
  uint32_t number = NewObjectNumber(ctx);
  if (ErrorCode rc = OutPrintf(ctx, "%s%u 0 R", prefix, number)) return rc;
  return WriteObject(ctx, kKindOpenActionDest, number,
                     [d](DocumentContext& c) { return WriteDestination(c, d); });
}

ErrorCode WriteStyledAction(DocumentContext& ctx, const OutlineCommand& c) {
  if (ctx.version_level > kPdf13) {
    std::string color = "/C [" + FixedText(c.color[0], 3) + " " + FixedText(c.color[1], 3) + " " +
                        FixedText(c.color[2], 3) + "]\n";
    if (ErrorCode rc = OutPrintf(ctx, "%s", color.c_str())) return rc;
    if (c.style != 0) {
      if (ErrorCode rc = OutPrintf(ctx, "/F %u\n", c.style)) return rc;
    }
  }
  bool remote = c.IsRemote() && !c.remote_file.empty();
  if (remote && c.action == kOutlineLaunch) {
    if (ErrorCode rc = OutPrintf(ctx, "/A << /S /Launch ")) return rc;
    if (ErrorCode rc = PutRemoteFileSpec(ctx, c.remote_file)) return rc;
    if (ErrorCode rc = PutNewWindowEntry(ctx, c.new_window)) return rc;
    return OutPrintf(ctx, ">>\n");
  }
  if (remote && c.action == kOutlineUri) {
    if (ErrorCode rc = OutPrintf(ctx, "/A << /S /URI /URI ")) return rc;
    if (ErrorCode rc = PutTextString(ctx, PercentEncodeUri(c.remote_file))) return rc;
    return OutPrintf(ctx, " >>\n");
  }
  if (c.name.empty() && !c.has_dest) return kOk;
  if (c.IsRemote() && !remote) return kOk;
  if (remote) {
    if (ErrorCode rc = OutPrintf(ctx, "/A << /S /GoToR ")) return rc;
    if (ErrorCode rc = PutRemoteFileSpec(ctx, c.remote_file)) return rc;
    if (ErrorCode rc = PutNewWindowEntry(ctx, c.new_window)) return rc;
  } else if (ErrorCode rc = OutPrintf(ctx, "/A << /S /GoTo ")) {
    return rc;
  }
  if (!c.name.empty()) {
    if (ErrorCode rc = OutPrintf(ctx, "/D ")) return rc;
    if (ErrorCode rc = PutTextString(ctx, c.name)) return rc;
  } else if (ErrorCode rc = PutDestinationObject(ctx, "/D ", c.dest)) {
    return rc;
  }
  return OutPrintf(ctx, " >>\n");
}

ErrorCode WriteNode(DocumentContext& ctx, const OutlineTree& tree, size_t index) {
  const OutlineNode& node = tree[index];
  if (ErrorCode rc = OutPrintf(ctx, index == 0 ? "<<\n/Type /Outlines\n" : "<<\n")) return rc;
  ctx.column = 0;
  if (node.count != 0) {
    if (ErrorCode rc = OutPrintf(ctx, "/Count %d\n", node.count)) return rc;
  }
  if (!node.children.empty()) {
    if (ErrorCode rc = PutRef(ctx, "First", tree[node.children.front()].self)) return rc;
    if (ErrorCode rc = PutRef(ctx, "Last", tree[node.children.back()].self)) return rc;
  }
  if (index == 0) return OutPrintf(ctx, ">>\n");
  const OutlineCommand& c = node.command;
  std::u16string_view title(c.title);
  if (ErrorCode rc = WriteTextEntry(ctx, "Title", title.substr(0, kOutlineTitleMax))) return rc;
  if (!c.IsStyled()) {
    if (c.has_dest) {
      if (ErrorCode rc = PutDestinationObject(ctx, "/Dest ", c.dest)) return rc;
      if (ErrorCode rc = OutPrintf(ctx, "\n")) return rc;
    }
  } else if (ErrorCode rc = WriteStyledAction(ctx, c)) {
    return rc;
  }
  ctx.column = 0;
  if (ErrorCode rc = PutRef(ctx, "Parent", tree[node.parent].self)) return rc;
  const std::vector<size_t>& siblings = tree[node.parent].children;
  if (node.place > 0) {
    if (ErrorCode rc = PutRef(ctx, "Prev", tree[siblings[node.place - 1]].self)) return rc;
  }
  if (node.place + 1 < siblings.size()) {
    if (ErrorCode rc = PutRef(ctx, "Next", tree[siblings[node.place + 1]].self)) return rc;
  }
  return OutPrintf(ctx, ">>\n");
}

// A local destination must lead to a page that was written, a local name to a
// destination the document names.
bool LeadsNowhere(const DocumentContext& ctx, const OutlineCommand& c, const NamedDestinationMap& names) {
  if (c.IsRemote()) return false;
  if (!c.name.empty()) return names.count(c.name) == 0;
  if (!c.has_dest) return false;
  return c.dest.page_number < 1 || c.dest.page_number > ctx.page_index;
}

// 3030 for an entry whose destination the document does not hold, saying which entry,
// where it leads and what the document has.
ErrorCode RecordNowhereEntry(DocumentContext& ctx, const OutlineCommand& c, int32_t entry) {
  const std::u16string_view message = ErrorMessage(MessageEntryForCode(kInvalidOutlinePageNo));
  const std::u16string_view title = std::u16string_view(c.title).substr(0, 80);
  if (!c.name.empty()) {
    return RecordError(ctx, kInvalidOutlinePageNo,
                       u"%ls\noutline entry %d (\"%ls\") leads to the destination name \"%ls\", which no "
                       u"pl_SetNames call defined: define the name, or give the entry a page",
                       {message, entry, title, MbsToU16(c.name.substr(0, 80))});
  }
  return RecordError(ctx, kInvalidOutlinePageNo,
                     u"%ls\noutline entry %d (\"%ls\") leads to page %d, and the document has %d page(s): give a "
                     u"page from 1 to the last, or 0 for the page open at the call",
                     {message, entry, title, c.dest.page_number, ctx.page_index});
}

}  // namespace

ErrorCode ReplayOutlines(DocumentContext& ctx, OutlineState& state, const NamedDestinationMap& names) {
  int32_t entry = 0;  // counts the entries, not the level closes
  for (const OutlineCommand& c : state.commands) {
    if (c.kind != kOutlineCloseLevel) ++entry;
    if (LeadsNowhere(ctx, c, names)) return RecordNowhereEntry(ctx, c, entry);
  }
  auto tree = std::make_shared<OutlineTree>(BuildTree(state.commands));
  state.commands.clear();
  if (tree->size() == 1) return kOk;
  CountVisible(*tree);
  for (OutlineNode& node : *tree) node.self = {NewObjectNumber(ctx), 0};
  state.root = (*tree)[0].self;
  for (size_t i = 0; i < tree->size(); ++i) {
    ErrorCode rc = WriteObject(ctx, kKindOutlineItem, (*tree)[i].self.number,
                               [tree, i](DocumentContext& c) { return WriteNode(c, *tree, i); });
    if (rc) return rc;
  }
  return kOk;
}

}  // namespace docforge
