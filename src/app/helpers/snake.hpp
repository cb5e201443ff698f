#pragma once
// The snake game's rules, apart from the screen that draws them: when a step is due, how the
// snake moves and turns, when the head hits a wall or the body, and where food may go. Plain
// functions over plain values, so the screen, the tests and the benchmarks share them.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace app::snake {

/// Side of a segment and length of a step, content units.
inline constexpr float cellSize = 10;
inline constexpr int startLength = 8;
/// Threshold of the frame counter at the start: a step on every 4th frame.
inline constexpr int startFramesPerStep = 5;
inline constexpr int pointsPerFood = 10;
inline constexpr int foodsBetweenTips = 3;
/// Side of the food, a little larger than a cell.
inline constexpr float foodSize = cellSize + 4;
/// Where the start snake's head and tail lie.
inline constexpr float startHeadY = 180;
/// Two squares lie on one cell when they are this close on both axes, bounds included.
inline constexpr float tolerance = 2;
/// How long play waits after a tip's "OK", and after the pause is lifted, ms.
inline constexpr double tipResumeDelay = 1000;
inline constexpr double pauseResumeDelay = 0;
/// The score at which the bite that is being eaten makes the snake faster (the 101st food).
inline constexpr int speedUpScore = 1000;

enum class Direction { up, down, left, right };

struct Point {
    float x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

/// The play area as the screen measures it, content units.
struct Board {
    float width = 320, height = 480;
    /// The bottom bar's height, which sets both the top and the bottom wall.
    float navBar = 44;
    float topInset = 0, bottomInset = 0;
};

/// The start snake: the head at (width / 2, 180), each further segment one cell above.
std::vector<Point> startSnake(const Board& board);

/// Counts frames towards the next step. The counter starts at 1 and a step is due when it
/// reaches the threshold, so the first step comes on frame `framesPerStep - 1`.
struct Stepper {
    int frameCounter = 1;
    int framesPerStep = startFramesPerStep;
    /// One frame; true when a step is due now.
    bool tick();
};

/// One step: each segment from the tail to the second takes the place of the one before it,
/// then the head moves one cell in `direction`.
void moveSnake(std::vector<Point>& segments, Direction direction);

/// Whether two squares lie on one cell (within `tolerance` on both axes).
bool sameCell(Point a, Point b);
/// The walls: too far left or right (5 units from the edge), or at or past the top or bottom
/// bar's height plus 4 units from either end.
bool hitsWall(Point head, const Board& board);
/// Whether any segment after the head lies on the head's cell.
bool hitsBody(const std::vector<Point>& segments);

/// The direction after a press at `press`, with the head at `head`: a snake going up or down
/// turns towards the side of the press, one going left or right towards the press above or
/// below; a press level with the head changes nothing.
Direction steer(Direction current, Point head, Point press);

/// The whole-numbered columns and rows (cell index times 10 is the position) where food may
/// be drawn, bounds included.
struct FoodRange {
    int firstColumn = 0, lastColumn = -1, firstRow = 0, lastRow = -1;
    bool empty() const { return lastColumn < firstColumn || lastRow < firstRow; }
};
/// The food's range for a board, kept to cells the head can catch: the head catches food on
/// its own cell or any of the eight around it, so no row or column lies more than one cell
/// beyond the last one the head can reach before a wall ends the game.
FoodRange foodRange(const Board& board, Point startHead);

/// Uniform whole number from `low` to `high`, both included.
using RandomRange = std::function<int(int low, int high)>;

/// Where `placeFood` put the food, and how often it had to draw again because the cell lay
/// on the snake.
struct Placement {
    std::optional<Point> cell;  ///< none when every cell of the range is taken
    int redraws = 0;
};
/// Draws a cell of `range` at random until one lies on no segment. When no free cell is left
/// nothing is drawn at all.
Placement placeFood(const std::vector<Point>& segments, const FoodRange& range,
                    const RandomRange& random);

/// The log line of each draw that landed on the snake.
inline constexpr const char* foodInsideLog = "FOOD INSIDE SNAKE, CHECKING AGAIN";

/// "Score: 30".
std::string scoreLabel(int score);

}  // namespace app::snake
