/*
 * Answers queries over a base retriever and a list of mounted ones. Searches go through
 * federate(), which calls each source in turn, while operations on one entity go through route(),
 * which picks a single source from the id's prefix. Both paths then use tag() to mark the cards
 * with their source and finish() to build one result through the base retriever. Since tag() adds
 * the same prefix that route() strips, an id taken from a mounted card can be passed straight back
 * in.
 */
#include "service/workspace.h"

#include "util/error.h"

namespace zephol {

Workspace::Workspace(std::shared_ptr<const GraphIndex> base_index, std::string base_label,
                     std::shared_ptr<ZepholPack> base_pack, LayerFn layer_of)
    : base_(std::make_unique<Retriever>(std::move(base_index), std::move(base_pack),
                                        std::move(layer_of))),
      base_label_(std::move(base_label)) {}

void Workspace::mount(std::shared_ptr<ZepholPack> pack, const std::string& ns,
                      LayerFn layer_of) {
  // route() splits an id at its first separator, so a namespace containing one could never be
  // matched.
  if (ns.find(kSeparator) != std::string::npos)
    throw Error("namespace must not contain '::'");
  // Hydrating comes before the pack is moved into the retriever. Both steps finish before mounts_
  // is touched, so a failure here leaves an earlier mount of the same namespace working.
  auto index = pack->hydrate();
  auto retriever = std::make_unique<Retriever>(std::move(index), std::move(pack),
                                               std::move(layer_of));
  for (auto& [name, existing] : mounts_) {
    if (name == ns) {
      existing = std::move(retriever);
      return;
    }
  }
  mounts_.emplace_back(ns, std::move(retriever));
}

void Workspace::unmount(const std::string& ns) {
  // An unknown namespace matches nothing and leaves the list unchanged.
  std::erase_if(mounts_, [&](const auto& m) { return m.first == ns; });
}

std::vector<std::string> Workspace::mounts() const {
  std::vector<std::string> out;
  for (const auto& m : mounts_) out.push_back(m.first);
  return out;
}

std::vector<std::pair<std::string, const Retriever*>> Workspace::sources() const {
  std::vector<std::pair<std::string, const Retriever*>> out;
  // The base goes first, so its cards lead every joined result and the mounts follow in mounting
  // order. The pointers are borrowed and end with an unmount or a replacing mount.
  out.emplace_back(base_label_, base_.get());
  for (const auto& [name, r] : mounts_) out.emplace_back(name, r.get());
  return out;
}

// With "ada" mounted, "ada::e1::x" goes to that pack as "e1::x". A prefix that names no mount is
// treated as part of the id, so the whole string goes to the base, whose own ids may contain "::".
Workspace::Route Workspace::route(std::string_view id) const {
  size_t at = id.find(kSeparator);
  if (at != std::string_view::npos) {
    std::string_view ns = id.substr(0, at);
    for (const auto& [name, r] : mounts_) {
      if (name == ns) return {r.get(), std::string(id.substr(at + 2)), name};
    }
  }
  return {base_.get(), std::string(id), base_label_};
}

void Workspace::tag(std::vector<Card>& cards, const std::string& source) const {
  // Base cards keep their bare ids, which route() sends back to the base.
  bool prefix = source != base_label_;
  std::string head = source + kSeparator;
  for (Card& card : cards) {
    card.source = source;
    if (!prefix) continue;
    card.id = head + card.id;
    // Stub targets need the prefix too; otherwise following a link from a mounted card would look
    // it up in the base.
    for (Stub& stub : card.stubs) stub.target_id = head + stub.target_id;
  }
}

RetrievalResult Workspace::finish(std::string_view op, std::vector<Card> cards,
                                  Retriever::Clock::time_point start, int hops,
                                  const std::vector<std::string>& source_names) const {
  std::vector<std::optional<Card>> wrapped;
  wrapped.reserve(cards.size());
  // make_result() takes optional cards, so each one is wrapped; every card passed here is present.
  for (Card& c : cards) wrapped.emplace_back(std::move(c));
  RetrievalResult result = base_->make_result(op, std::move(wrapped), start, hops);
  // Names the sources asked, including those that returned no cards.
  result.meta["sources"] = source_names;
  return result;
}

RetrievalResult Workspace::federate(
    std::string_view op, const std::function<RetrievalResult(const Retriever&)>& call) const {
  // Taken before the first source is called, so the time handed to finish() covers all of them.
  auto start = Retriever::Clock::now();
  std::vector<Card> all;
  std::vector<std::string> names;
  for (const auto& [name, retriever] : sources()) {
    RetrievalResult part = call(*retriever);
    tag(part.cards, name);
    for (Card& c : part.cards) all.push_back(std::move(c));
    names.push_back(name);
  }
  return finish(op, std::move(all), start, 1, names);
}

RetrievalResult Workspace::find(std::string_view query, int k) const {
  // k applies to each source separately: with k = 5 and two mounts, three searches run with k = 5
  // each, and their cards are joined in source order without being ranked against each other.
  return federate("find", [&](const Retriever& r) { return r.find(query, k); });
}

RetrievalResult Workspace::recall_open() const {
  return federate("recall_open", [](const Retriever& r) { return r.recall_open(); });
}

RetrievalResult Workspace::recall_conflicts() const {
  return federate("recall_conflicts", [](const Retriever& r) { return r.recall_conflicts(); });
}

RetrievalResult Workspace::recall_facts(std::string_view id) const {
  auto start = Retriever::Clock::now();
  Route to = route(id);
  RetrievalResult part = to.retriever->recall_facts(to.local_id);
  tag(part.cards, to.source);
  return finish("recall_facts", std::move(part.cards), start, 1, {to.source});
}

RetrievalResult Workspace::recall_why(std::string_view id, int depth) const {
  auto start = Retriever::Clock::now();
  Route to = route(id);
  RetrievalResult part = to.retriever->recall_why(to.local_id, depth);
  tag(part.cards, to.source);
  // finish() builds fresh metadata, so the hop count of the source's own answer is carried over by
  // hand; 1 stands in when it is missing or not an integer.
  int hops = 1;
  if (part.meta.contains("hops") && part.meta["hops"].is_number_integer())
    hops = part.meta["hops"].get<int>();
  return finish("recall_why", std::move(part.cards), start, hops, {to.source});
}

RetrievalResult Workspace::expand(std::string_view id) const {
  auto start = Retriever::Clock::now();
  Route to = route(id);
  RetrievalResult part = to.retriever->expand(to.local_id);
  tag(part.cards, to.source);
  return finish("expand", std::move(part.cards), start, 1, {to.source});
}

}  // namespace zephol
