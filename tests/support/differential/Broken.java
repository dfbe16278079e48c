import java.util.List;
import java.io.File;

class Broken {
  int Field;
  void ok(int Param) {
    int A = 1, B = 2;
    String s = "\011";
  }
  void missing() {
    int x = 1
    int Y = 2;
  }
  void broken( {
    return;
  }
  int After;
}
