class SwallowedException {
  void f() {
    try {
      g();
    } catch (RuntimeException _) {
    }
    try {
      g();
    } catch (IllegalStateException | IllegalArgumentException _) { /* */ }
    try {
      g();
    } catch (RuntimeException ignored) {
    }
    try {
      g();
    } catch (RuntimeException expectedFailure) {
    }
    try {
      g();
    } catch (RuntimeException e) {
      // Nothing to roll back.
    }
  }

  void g() {}
}
