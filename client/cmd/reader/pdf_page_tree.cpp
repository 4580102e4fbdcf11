#include "pdf_page_tree.h"

#include "pdf_reading.h"

#include <algorithm>
#include <set>

namespace corvane_reader {

namespace {

// Deeper trees are no page trees: the walk stops there, so that no tree takes the stack.
constexpr int kDeepestTree = 64;

const char* const kInherited[] = {"/Resources", "/MediaBox", "/CropBox", "/Rotate"};

// A kid that is a node of the tree: of its type, or untyped with kids.
bool isNode(QPDFObjectHandle kid) {
  QPDFObjectHandle type = kid.getKey("/Type");
  return type.isName() ? type.getName() == "/Pages" : kid.getKey("/Kids").isArray();
}

bool isPageType(QPDFObjectHandle kid) {
  QPDFObjectHandle type = kid.getKey("/Type");
  return type.isName() && type.getName() == "/Page";
}

class Walk final {
 public:
  Walk(long long mostLeaves, PageTree& tree) : most_(mostLeaves), tree_(tree) {}

  void root(QPDFObjectHandle pages) {
    if (!pages.isIndirect() || !pages.isDictionary()) throw NoPageTree();
    // A root below another node: a reader that climbs to the top of the tree finds other pages.
    if (pages.hasKey("/Parent")) tree_.claimsOtherwise = true;
    seen_.insert(pages.getObjGen());
    node(pages, 0, std::make_shared<const InheritedAttributes>());
  }

 private:
  void node(QPDFObjectHandle pages, int depth, std::shared_ptr<const InheritedAttributes> above) {
    std::shared_ptr<const InheritedAttributes> inherited = withOwn(pages, std::move(above));
    const long long before = static_cast<long long>(tree_.leaves.size());
    QPDFObjectHandle kids = pages.getKey("/Kids");
    if (!kids.isArray()) tree_.claimsOtherwise = true;
    const int count = kids.isArray() ? kids.getArrayNItems() : 0;
    for (int i = 0; i < count; ++i) {
      QPDFObjectHandle kid = kids.getArrayItem(i);
      if (!kid.isIndirect() || !kid.isDictionary()) {
        damaged(LeafDamage::unreadable);
      } else if (!seen_.insert(kid.getObjGen()).second) {
        damaged(LeafDamage::loop);
      } else if (isNode(kid)) {
        if (depth + 1 > kDeepestTree) {
          damaged(LeafDamage::tooDeep);
        } else {
          node(kid, depth + 1, inherited);
        }
      } else if (!isPageType(kid)) {
        damaged(LeafDamage::notAPage);
      } else {
        if (kid.hasKey("/Kids")) tree_.claimsOtherwise = true;
        leaf({kid, inherited, std::nullopt});
      }
    }
    QPDFObjectHandle claimed = pages.getKey("/Count");
    if (!claimed.isInteger() || claimed.getIntValue() != static_cast<long long>(tree_.leaves.size()) - before) {
      tree_.claimsOtherwise = true;
    }
  }

  // The node's own attributes over those from above; the same list when it sets none.
  static std::shared_ptr<const InheritedAttributes> withOwn(QPDFObjectHandle pages, std::shared_ptr<const InheritedAttributes> above) {
    std::shared_ptr<InheritedAttributes> own;
    for (const char* key : kInherited) {
      if (!pages.hasKey(key)) continue;
      if (!own) own = std::make_shared<InheritedAttributes>(*above);
      auto at = std::find_if(own->begin(), own->end(), [key](const auto& kept) { return kept.first == key; });
      if (at != own->end()) {
        at->second = pages.getKey(key);
      } else {
        own->emplace_back(key, pages.getKey(key));
      }
    }
    if (own) return own;
    return above;
  }

  void damaged(LeafDamage damage) {
    tree_.claimsOtherwise = true;
    leaf({QPDFObjectHandle(), nullptr, damage});
  }

  void leaf(PageLeaf leaf) {
    if (static_cast<long long>(tree_.leaves.size()) >= most_) throw TooManyLeaves();
    tree_.leaves.push_back(std::move(leaf));
  }

  long long most_;
  PageTree& tree_;
  std::set<QPDFObjGen> seen_;
};

}  // namespace

std::vector<std::pair<long long, LeafDamage>> PageTree::damaged() const {
  std::vector<std::pair<long long, LeafDamage>> out;
  for (size_t i = 0; i < leaves.size(); ++i) {
    if (leaves[i].damage) out.emplace_back(static_cast<long long>(i), *leaves[i].damage);
  }
  return out;
}

PageTree walkPageTree(QPDFObjectHandle root, long long mostLeaves) {
  PageTree tree;
  Walk(mostLeaves, tree).root(root);
  return tree;
}

void inheritInto(PageLeaf& leaf) {
  if (!leaf.isPage() || !leaf.inherited) return;
  for (const auto& [key, value] : *leaf.inherited) {
    if (leaf.page.hasKey(key)) continue;
    // A direct value goes as a copy of its own: the page may be changed apart from the others.
    QPDFObjectHandle given = value;
    leaf.page.replaceKey(key, given.isIndirect() ? given : given.shallowCopy());
  }
  leaf.inherited.reset();
}

}  // namespace corvane_reader
