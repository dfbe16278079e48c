import java.util.List;
import java.util.ArrayList;

class Missing {
  int Value;
  void run(int Arg) {
    int A = 1, B = 2;
    List<String> items = new ArrayList<>()
  }
}
