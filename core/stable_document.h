#pragma once
// The document as a store held it at one moment, for readers on another thread or across
// event-loop turns (a validation worker, Explain's facts walk). No later edit, undo, redo or
// save of that store changes what it reads, and it stays valid after the store and its tab are
// gone. Taking one copies nothing: it shares the store's values, and edits made while any is
// held are kept aside by the store until the last one is dropped. Copies are cheap and share.

#include "core/document_store.h"

#include <memory>

namespace zendrel {

class StableDocument {
public:
    StableDocument() = default;
    // Take it on the thread that edits `store`; it may then be read and dropped on any thread.
    explicit StableDocument(const DocumentStore& store) : m_store(store.snapshot()) {}

    const DocumentStore& store() const { return *m_store; }
    const DocumentStore& operator*() const { return *m_store; }
    const DocumentStore* operator->() const { return m_store.get(); }
    explicit operator bool() const { return m_store != nullptr; }

private:
    std::shared_ptr<const DocumentStore> m_store;
};

} // namespace zendrel
