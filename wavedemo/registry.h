// The demo's clean-up at program end and its heap blocks: a base object
// type, the registry of objects disposed newest first when the program
// ends (hooked into the exit chain), and memory blocks that carry their
// own size in a 4-byte header so they can be released by address alone.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/exit_chain.h"

namespace wave {

struct RegistryNode;

// Base of the demo's heap objects. Objects are created with new (which
// takes from the heap budget, 203 when it is exhausted) and disposed with
// Done, which runs the virtual destructor and gives the memory back.
class BaseObject {
 public:
  BaseObject() = default;
  BaseObject(const BaseObject&) = delete;
  BaseObject& operator=(const BaseObject&) = delete;
  // The destructor is the object's Done slot: descendants put their clean-up there.
  virtual ~BaseObject() = default;

  void Done() { delete this; }

  static void* operator new(size_t size);
  static void operator delete(void* p);

  RegistryNode* Owner = nullptr;  // set by RegisterExitAction
};

// A registry member that runs a procedure when it is disposed.
class ExitAction : public BaseObject {
 public:
  explicit ExitAction(pc::ExitProc action) : Action(action) {}
  ~ExitAction() override;
  pc::ExitProc Action;
};

// A cell of a doubly linked list of objects.
struct RegistryNode {
  BaseObject* Item = nullptr;
  RegistryNode* Prev = nullptr;
  RegistryNode* Next = nullptr;
};

// Inserts a cell at the head of a list kept as a head/tail pair.
void AddFirst(RegistryNode*& head, RegistryNode*& tail, RegistryNode* node);
// Disposes every item of such a list, newest first, frees the cells and empties the list.
void DisposeAll(RegistryNode*& head, RegistryNode*& tail);

// The program's registry: the list and the exit routine it hands on to.
struct RegistryState {
  RegistryNode* RegistryHead = nullptr;  // newest cell
  RegistryNode* RegistryTail = nullptr;  // oldest cell; none means empty
  pc::ExitProc SavedExitRoutine = nullptr;
};
extern RegistryState ObjectRegistry;

// Adds an ExitAction for the procedure to the program's registry.
void RegisterExitAction(pc::ExitProc action);
// Unit start-up: an empty registry, hooked into the exit chain.
void InitRegistry();
// The registry's exit routine: runs every registered action, then hands the chain on.
void RegistryExit();

// The start of the 4 bytes in front of each block: the total size (data +
// header). The two bytes after it are never written or read.
struct BlockHeader {
  uint16_t total;
};
constexpr size_t kBlockHeaderBytes = 4;

// Where the data of every block starts: page rows of 320 bytes then start
// on cache-line boundaries too.
constexpr size_t kBlockAlign = 64;

// A heap block of size bytes, or none when the heap's free total is below
// size + 4 (or the size does not fit the header's 16 bits).
void* AllocBlock(uint32_t size);
// Releases a block by its address and sets the variable to none; none is allowed.
void FreeBlock(void*& p);
template <class T>
void FreeBlock(T*& p) {
  void* v = p;
  FreeBlock(v);
  p = nullptr;
}

}  // namespace wave
