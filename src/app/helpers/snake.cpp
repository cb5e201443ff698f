/*
 * Works out the snake's moves, turns, collisions and food cells on plain coordinates, with y
 * growing downwards. The snake is a vector with its head at the front: startSnake builds it,
 * moveSnake shifts it in place and hitsBody relies on that order. The wall margins serve both
 * hitsWall and foodRange, so the food's range follows the walls, and placeFood draws within that
 * range. Nothing is kept between calls but a Stepper's counter.
 */
#include "app/helpers/snake.hpp"

#include <algorithm>
#include <cmath>

namespace app::snake {

// With 8 segments y runs from 180 at the head to 110 at the tail, so a first step up would run
// into the body.
std::vector<Point> startSnake(const Board& board) {
    std::vector<Point> segments;
    segments.reserve(startLength);
    for (int i = 0; i < startLength; ++i)
        segments.push_back({board.width / 2, startHeadY - cellSize * static_cast<float>(i)});
    return segments;
}

bool Stepper::tick() {
    if (++frameCounter < framesPerStep) return false;
    // Back to 1, not 0, to keep the first step's spacing: with a threshold of 5 the counter goes
    // 2, 3, 4, 5, a step every 4th frame.
    frameCounter = 1;
    return true;
}

void moveSnake(std::vector<Point>& segments, Direction direction) {
    // On an empty vector `size() - 1` would wrap round to a huge index.
    if (segments.empty()) return;
    // From the tail forwards, so each segment copies its neighbour's old place; the other way
    // round the head's place would spread to all.
    for (size_t i = segments.size() - 1; i > 0; --i) segments[i] = segments[i - 1];
    Point& head = segments.front();
    switch (direction) {
        case Direction::down:
            head.y += cellSize;
            break;
        case Direction::up:
            head.y -= cellSize;
            break;
        case Direction::right:
            head.x += cellSize;
            break;
        case Direction::left:
            head.x -= cellSize;
            break;
    }
}

bool sameCell(Point a, Point b) {
    return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance;
}

namespace {

constexpr float sideMargin = 5;
float endMargin(const Board& board) {
    return board.navBar + 4;
}

}  // namespace

bool hitsWall(Point head, const Board& board) {
    float end = endMargin(board);
    return head.x <= sideMargin || head.x >= board.width - sideMargin || head.y <= end ||
           head.y >= board.height - end;
}

bool hitsBody(const std::vector<Point>& segments) {
    // Starts at 1, since the head always matches itself.
    for (size_t i = 1; i < segments.size(); ++i)
        if (sameCell(segments[i], segments.front())) return true;
    return false;
}

// Only the axis across the current one is looked at, so a single press can never reverse the snake
// into its own neck.
Direction steer(Direction current, Point head, Point press) {
    bool vertical = current == Direction::up || current == Direction::down;
    if (vertical) {
        if (press.x < head.x) return Direction::left;
        if (press.x > head.x) return Direction::right;
    } else {
        if (press.y < head.y) return Direction::up;
        if (press.y > head.y) return Direction::down;
    }
    return current;
}

namespace {

// The cells (index times 10) whose food a head moving on `start + k * 10`, strictly between
// `low` and `high`, can catch: the head touches food less than 12 units away on an axis.
std::pair<int, int> catchable(float start, float low, float high) {
    // The +1 here and the -1 below leave out a head exactly on a bound, where hitsWall already
    // ends the game. From 160 between 5 and 315 the head reaches 10 to 310.
    float first = start + cellSize * (std::floor((low - start) / cellSize) + 1);
    float last = start + cellSize * (std::ceil((high - start) / cellSize) - 1);
    float reach = cellSize / 2 + foodSize / 2;
    return {static_cast<int>(std::floor((first - reach) / cellSize)) + 1,
            static_cast<int>(std::ceil((last + reach) / cellSize)) - 1};
}

}  // namespace

FoodRange foodRange(const Board& board, Point startHead) {
    FoodRange r;
    // The draw's own range, bounds cut to whole numbers.
    float columns = (board.width - 30) / cellSize;
    float rows = (board.height - board.bottomInset - board.topInset - 30) / cellSize;
    r.firstColumn = 3;
    r.lastColumn = static_cast<int>(std::floor(columns));
    r.firstRow = static_cast<int>(std::floor(board.topInset / cellSize + 5));
    r.lastRow = static_cast<int>(std::floor(rows));
    // Narrowed to where the head can catch it; on a tall screen the last rows lie past the
    // bottom wall.
    auto [c0, c1] = catchable(startHead.x, sideMargin, board.width - sideMargin);
    auto [r0, r1] = catchable(startHead.y, endMargin(board), board.height - endMargin(board));
    // On the default 320 by 480 board with the head starting at (160, 180), this gives columns 3
    // to 29 and rows 5 to 44.
    r.firstColumn = std::max(r.firstColumn, c0);
    r.lastColumn = std::min(r.lastColumn, c1);
    r.firstRow = std::max(r.firstRow, r0);
    r.lastRow = std::min(r.lastRow, r1);
    return r;
}

Placement placeFood(const std::vector<Point>& segments, const FoodRange& range,
                    const RandomRange& random) {
    Placement out;
    if (range.empty()) return out;
    const int columns = range.lastColumn - range.firstColumn + 1;
    const int rows = range.lastRow - range.firstRow + 1;
    // The cells of the range that a segment covers. Tolerance is less than half a cell, so a
    // segment covers at most one cell.
    std::vector<char> taken(static_cast<size_t>(columns) * static_cast<size_t>(rows), 0);
    auto index = [&](int column, int row) {
        return static_cast<size_t>(row - range.firstRow) * static_cast<size_t>(columns) +
               static_cast<size_t>(column - range.firstColumn);
    };
    int free = columns * rows;
    for (const Point& s : segments) {
        int column = static_cast<int>(std::lround(s.x / cellSize));
        int row = static_cast<int>(std::lround(s.y / cellSize));
        // Segments may lie outside the food's range, where `index` would point outside `taken`.
        if (column < range.firstColumn || column > range.lastColumn || row < range.firstRow ||
            row > range.lastRow)
            continue;
        // An x of 161 counts as column 16; 163 rounds to 16 too but lies 3 units off, so it takes
        // no cell.
        if (!sameCell(s, {column * cellSize, row * cellSize})) continue;
        char& t = taken[index(column, row)];
        // Counted once per cell, so overlapping segments don't lower `free` twice.
        if (!t) --free;
        t = 1;
    }
    // Without a free cell the loop below would never end.
    if (free == 0) return out;
    for (;;) {
        int column = random(range.firstColumn, range.lastColumn);
        int row = random(range.firstRow, range.lastRow);
        if (!taken[index(column, row)]) {
            out.cell = Point{column * cellSize, row * cellSize};
            return out;
        }
        ++out.redraws;
    }
}

std::string scoreLabel(int score) {
    return "Score: " + std::to_string(score);
}

}  // namespace app::snake
