class Literals {
  String a = "tab\011 and \u0009 and \t";
  String b = "back\010space \u0008 nl \012 \u000a \u000A ff \014 \u000c cr \015 \u000D";
  String c = "quote \042 \u0022 apos \047 \u0027 backslash \134 \u005c \u005C";
  char d = '\47';
  char e = '	';
  String f = "no-break space here";
  String g = """
      text block with	tab
      and \42 escape
      """;
  long h = 0x10l + 077l + 12l + 0b1l;
  int café = 1;
  int $dollar = 2, mixed$name = 3;
  String ünïcode = "ok";

  void m() {
    int déjà = 1, vu = 2;
    String s = "a\10b" + "\u005cn";
  }
}
