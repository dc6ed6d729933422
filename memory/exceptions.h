// The framework's exceptions, beneath the framework so that the platforms
// raise them too. Operations below the run's boundary catch them only to
// empty what they were filling, then pass the same exception on with
// `throw;`; the run's boundary tells them apart by class and reports them.
#pragma once

// Every framework error. Thrown by value, caught by reference.
class CException {
 public:
  virtual ~CException() = default;
};

// Memory ran out, in practice while a text grew.
class CMemoryException : public CException {};
