// Workspace: the user's own space and any number of mounted packs queried as one. A pack
// is mounted under a namespace, never merged, so its entities cannot collide with the
// base source's; every card says which source it came from.
//
// Search operations (find, recall_open, recall_conflicts) ask every source and
// concatenate; operations on one entity route by the "namespace::" prefix of the id.
//
// Thread-safety: const operations may run concurrently; mount/unmount must not run at the
// same time as any other call.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "retrieval/retriever.h"

namespace zephol {

class Workspace {
 public:
  static constexpr const char* kSeparator = "::";

  explicit Workspace(std::shared_ptr<const GraphIndex> base_index,
                     std::string base_label = "vault",
                     std::shared_ptr<ZepholPack> base_pack = nullptr, LayerFn layer_of = {});

  // Fails with "namespace must not contain '::'". Mounting a namespace again replaces its
  // retriever and keeps its place.
  void mount(std::shared_ptr<ZepholPack> pack, const std::string& ns, LayerFn layer_of = {});
  void unmount(const std::string& ns);
  std::vector<std::string> mounts() const;

  RetrievalResult find(std::string_view query, int k = 5) const;
  RetrievalResult recall_open() const;
  RetrievalResult recall_conflicts() const;
  RetrievalResult recall_facts(std::string_view id) const;
  RetrievalResult recall_why(std::string_view id, int depth = 6) const;
  RetrievalResult expand(std::string_view id) const;

  const std::string& base_label() const { return base_label_; }

 private:
  struct Route {
    const Retriever* retriever;
    std::string local_id;
    std::string source;
  };
  Route route(std::string_view id) const;
  std::vector<std::pair<std::string, const Retriever*>> sources() const;
  void tag(std::vector<Card>& cards, const std::string& source) const;
  RetrievalResult finish(std::string_view op, std::vector<Card> cards,
                         Retriever::Clock::time_point start, int hops,
                         const std::vector<std::string>& source_names) const;

  RetrievalResult federate(std::string_view op,
                           const std::function<RetrievalResult(const Retriever&)>& call) const;

  std::unique_ptr<Retriever> base_;
  std::string base_label_;
  std::vector<std::pair<std::string, std::unique_ptr<Retriever>>> mounts_;
};

}  // namespace zephol
