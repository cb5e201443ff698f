// The least a headless start-up can do, as the yardstick of the app's start-up figures: start
// SDL's software renderer on a phone-sized surface, open one font, draw one text and present
// the frame. Links SDL2 and SDL2_ttf only. Usage: sdl_frame FONT_FILE
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: sdl_frame FONT_FILE\n");
        return 2;
    }
    SDL_Surface* target =
        SDL_CreateRGBSurfaceWithFormat(0, 750, 1334, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = target ? SDL_CreateSoftwareRenderer(target) : nullptr;
    if (!renderer || TTF_Init() != 0) return 1;
    TTF_Font* font = TTF_OpenFont(argv[1], 32);
    if (!font) return 1;
    SDL_Surface* text = TTF_RenderUTF8_Blended(font, "My Wellbeing", {0, 0, 0, 255});
    SDL_Texture* texture = text ? SDL_CreateTextureFromSurface(renderer, text) : nullptr;
    if (!texture) return 1;
    SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
    SDL_RenderClear(renderer);
    SDL_Rect at{40, 40, text->w, text->h};
    SDL_RenderCopy(renderer, texture, nullptr, &at);
    SDL_RenderPresent(renderer);
    SDL_DestroyTexture(texture);
    SDL_FreeSurface(text);
    TTF_CloseFont(font);
    TTF_Quit();
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
    return 0;
}
