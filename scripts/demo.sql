-- The demo database: a few tables, one with long texts and thousands of rows.
CREATE DATABASE IF NOT EXISTS demo CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;
USE demo;

CREATE TABLE IF NOT EXISTS clientes (
  id INT PRIMARY KEY,
  nombre VARCHAR(60) NOT NULL,
  ciudad VARCHAR(40),
  alta DATE
);
CREATE TABLE IF NOT EXISTS pedidos (
  id INT PRIMARY KEY,
  cliente_id INT NOT NULL,
  importe DECIMAL(10,2),
  fecha DATE,
  KEY (cliente_id)
);
CREATE TABLE IF NOT EXISTS notas (
  id INT PRIMARY KEY,
  titulo VARCHAR(80),
  texto TEXT
);

INSERT IGNORE INTO clientes VALUES
  (1, 'Ana Martínez', 'Sevilla', '2021-03-05'),
  (2, 'José Pérez', 'Madrid', '2022-07-19'),
  (3, 'Íñigo Ochoa', 'Bilbao', '2020-11-02'),
  (4, 'Lucía Fernández', 'Valencia', NULL),
  (5, 'Carmen Núñez', NULL, '2023-01-30');

INSERT IGNORE INTO pedidos
  SELECT seq, 1 + seq % 5, ROUND(10 + (seq * 37 % 9000) / 7, 2), DATE '2024-01-01' + INTERVAL (seq % 365) DAY
  FROM seq_1_to_2000;

INSERT IGNORE INTO notas
  SELECT seq, CONCAT('Nota ', seq),
         IF(seq % 10 = 0, NULL,
            CONCAT('Texto largo de la nota ', seq, '.\nSegunda línea con acentos: camión, pingüino, año.\n',
                   REPEAT('Lorem ipsum dolor sit amet. ', 1 + seq % 20)))
  FROM seq_1_to_5000;

CREATE USER IF NOT EXISTS 'demo'@'127.0.0.1' IDENTIFIED BY 'demo';
CREATE USER IF NOT EXISTS 'demo'@'localhost' IDENTIFIED BY 'demo';
GRANT ALL ON demo.* TO 'demo'@'127.0.0.1';
GRANT ALL ON demo.* TO 'demo'@'localhost';
