package golden     .rules;

class WrappedPackage {}
