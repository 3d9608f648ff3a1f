/*
 * Runs registered procedures by destroying objects: RegistryExit walks the list, Done deletes each
 * item, and the ExitAction destructor makes the call before the memory returns to the heap.
 * InitRegistry must come before the first RegisterExitAction, because it resets the list without
 * disposing what it held. Objects, cells and blocks all come from the same heap.
 */
#include "wavedemo/registry.h"

#include <cstring>
#include <new>

#include "platform/heap.h"
#include "wavedemo/errors.h"

namespace wave {

RegistryState ObjectRegistry;

void* BaseObject::operator new(size_t size) { return pc::HeapGet(size, kPlaceNewObject); }

void BaseObject::operator delete(void* p) { pc::HeapRelease(p); }

ExitAction::~ExitAction() {
  if (Action) Action();
}

void AddFirst(RegistryNode*& head, RegistryNode*& tail, RegistryNode* node) {
  node->Prev = nullptr;
  if (tail == nullptr) {
    head = node;
    tail = node;
    node->Next = nullptr;
  } else {
    node->Next = head;
    head->Prev = node;
    head = node;
  }
}

void DisposeAll(RegistryNode*& head, RegistryNode*& tail) {
  RegistryNode* node = head;
  while (node != nullptr) {
    RegistryNode* next = node->Next;
    if (node->Item) node->Item->Done();
    node->Item = nullptr;
    // The cell was built by placement new in RegisterExitAction, so its destructor and its memory
    // are handled by hand, after Next was read.
    node->~RegistryNode();
    pc::HeapRelease(node);
    node = next;
  }
  head = nullptr;
  tail = nullptr;
}

void RegisterExitAction(pc::ExitProc action) {
  auto* node = new (pc::HeapGet(sizeof(RegistryNode), kPlaceRegistryNode)) RegistryNode{};
  node->Item = new ExitAction(action);
  node->Item->Owner = node;
  AddFirst(ObjectRegistry.RegistryHead, ObjectRegistry.RegistryTail, node);
}

void InitRegistry() {
  ObjectRegistry = RegistryState{};
  ObjectRegistry.SavedExitRoutine = pc::ExitRoutine;
  pc::ExitRoutine = RegistryExit;
}

void RegistryExit() {
  DisposeAll(ObjectRegistry.RegistryHead, ObjectRegistry.RegistryTail);
  pc::ExitRoutine = ObjectRegistry.SavedExitRoutine;
}

void* AllocBlock(uint32_t size) {
  // The 64-bit sum keeps a size near the 32-bit limit from wrapping to a small total. The largest
  // size that can pass is 65531: 65531 + 4 = 65535.
  uint64_t total = uint64_t{size} + kBlockHeaderBytes;
  if (total > 0xFFFF || total > pc::HeapFree()) return nullptr;
  auto* block = static_cast<uint8_t*>(
      pc::HeapGetAligned(total, kBlockAlign, kBlockHeaderBytes, kPlaceAllocBlock));
  const BlockHeader header{static_cast<uint16_t>(total)};
  std::memcpy(block, &header, sizeof header);
  return block + kBlockHeaderBytes;
}

// The heap knows each block's size; the header's total is the record the
// block itself carries.
void FreeBlock(void*& p) {
  if (p == nullptr) return;
  pc::HeapRelease(static_cast<uint8_t*>(p) - kBlockHeaderBytes);
  p = nullptr;
}

}  // namespace wave
