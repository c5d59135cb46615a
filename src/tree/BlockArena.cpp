// SPDX-License-Identifier: MIT
#include "tree/BlockArena.h"

#include <new>

namespace veltrane::tessary::tavrel {

namespace {
thread_local BlockArena* handedOver = nullptr;
constexpr std::size_t largestChunk = 64 * 1024;
constexpr std::size_t header = (sizeof(void*) + 15) / 16 * 16;
} // namespace

BlockArena::~BlockArena() {
    while (chunks) {
        Chunk* next = chunks->next;
        ::operator delete(static_cast<void*>(chunks));
        chunks = next;
    }
}

void BlockArena::grow(std::size_t size) {
    std::size_t chunkSize = nextChunkSize;
    if (chunkSize < size + header) chunkSize = size + header;
    char* memory = static_cast<char*>(::operator new(chunkSize));
    Chunk* chunk = new (memory) Chunk{chunks};
    chunks = chunk;
    cursor = memory + header;
    end = memory + chunkSize;
    if (nextChunkSize < largestChunk) nextChunkSize *= 2;
}

BlockArena::ForNextNode::ForNextNode(BlockArena* arena) { handedOver = arena; }

BlockArena::ForNextNode::~ForNextNode() { handedOver = nullptr; }

BlockArena* BlockArena::takeForThisNode() {
    BlockArena* arena = handedOver;
    handedOver = nullptr;
    return arena;
}

} // namespace veltrane::tessary::tavrel
