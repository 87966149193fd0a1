-- The twins of programs.cpp. `lua programs.lua <name>` prints the program's result and the seconds that it took.
local programs = {}

function programs.fibonacci()
  local function fibonacci(n)
    if n < 2 then return n end
    return fibonacci(n - 1) + fibonacci(n - 2)
  end
  return fibonacci(33)
end

function programs.takeuchi()
  local function tak(x, y, z)
    if y >= x then return z end
    return tak(tak(x - 1, y, z), tak(y - 1, z, x), tak(z - 1, x, y))
  end
  return tak(28, 19, 10)
end

function programs.sieve()
  local size, flags, count = 8190, {}, 0
  for _ = 1, 400 do
    count = 0
    for i = 1, size do flags[i] = true end
    for i = 2, size do
      if flags[i] then
        local k = i + i
        while k <= size do
          flags[k] = false
          k = k + i
        end
        count = count + 1
      end
    end
  end
  return count
end

local function multiply()
  local size = 100
  local function newMatrix()
    local matrix = {}
    for i = 1, size do
      local row = {}
      for j = 1, size do row[j] = (i + j) % 10 end
      matrix[i] = row
    end
    return matrix
  end
  local a, b, product = newMatrix(), newMatrix(), newMatrix()
  for i = 1, size do
    local row = a[i]
    for j = 1, size do
      local sum = 0
      for k = 1, size do sum = sum + row[k] * b[k][j] end
      product[i][j] = sum
    end
  end
  return product[size][size]
end

function programs.matrixProduct()
  local total = 0
  for _ = 1, 10 do total = total + multiply() end
  return total
end

function programs.binaryTrees()
  local function tree(depth)
    if depth == 0 then return {} end
    return { tree(depth - 1), tree(depth - 1) }
  end
  local function countOf(node)
    if node[1] == nil then return 1 end
    return 1 + countOf(node[1]) + countOf(node[2])
  end
  local longLived, count = tree(16), 0
  for _, depth in ipairs({ 4, 9, 14 }) do
    for _ = 1, 2 ^ (18 - depth) do count = count + countOf(tree(depth)) end
  end
  return count + countOf(longLived)
end

function programs.closureCalls()
  local function newCounter(total)
    return function(step)
      total = total + step
      return total
    end
  end
  local sum = 0
  for i = 1, 200000 do
    local counter = newCounter(i)
    for step = 1, 40 do counter(step) end
    sum = (sum + counter(0)) % 1000003
  end
  return sum
end

function programs.mandelbrot()
  local size, steps = 400, 0
  for row = 0, size - 1 do
    for column = 0, size - 1 do
      local cx, cy = 2.0 * column / size - 1.5, 2.0 * row / size - 1.0
      local x, y, count = 0.0, 0.0, 0
      while count < 50 and x * x + y * y <= 4.0 do
        x, y = x * x - y * y + cx, 2.0 * x * y + cy
        count = count + 1
      end
      steps = steps + count
    end
  end
  return steps
end

local start = os.clock()
local result = programs[arg[1]]()
print(string.format("%d %.4f", result, os.clock() - start))
