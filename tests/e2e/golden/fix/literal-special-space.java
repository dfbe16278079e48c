class LiteralSpecialSpace {
  String tab = "a\tb";
  String noBreak = "a\u00A0b";
  char formFeed = '\f';
  String block = """
      one\ttwo
      """;
  String escaped = "a\tb";
}
