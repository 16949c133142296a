#pragma once
// A generator description's runtime object, made as a slide makes it, and the generator
// clone it draws with.
#include "objects/particles/ParticleGenerator.h"

#include <memory>

namespace tw_test {

template <class G>
struct RunningGenerator {
  explicit RunningGenerator(G& description)
      : object(static_cast<DS_ParticlesObj*>(description.CreateRuntimeObject())),
        generator(static_cast<G*>(object->Generator())) {}

  // One update of the runtime object at object time t.
  void Update(float t) { object->UpdateFrame(t); }
  DS_ParticlesObj& Runtime() { return *object; }
  G& operator*() { return *generator; }
  G* operator->() { return generator; }

  std::unique_ptr<DS_ParticlesObj> object;
  G* generator;
};

}  // namespace tw_test
